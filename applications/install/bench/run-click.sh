#!/bin/bash
# What a click on a component's box costs among 5,000 components, against
# a bare QTreeWidget with the same rows. Not a test: it takes a few
# minutes and prints a table.
#
#   applications/install/bench/run-click.sh [BUILD]      (BUILD: build)
#
# Use a Release build. Run as root, as the installer requires. Needs xvfb,
# xdotool and gcc/g++ with the Qt headers; missing tools are installed with
# apt-get.
#
# Each round runs, in turns (the order changes every round), on one Xvfb:
#   bare:   baretree.cpp (built here), a QTreeWidget of 5,000 checkable
#           rows in groups of 100, alone in a window of the installer's
#           size;
#   quiet:  the installer with 5,000 components in groups of 100 on its
#           components page, without the debug log, as a user runs it;
#   log:    the same with the debug log written (-p log=FILE).
# clickcost.c (built here) clicks the first component's box BENCH_CLICKS
# times (default 6; each click toggles it), each once the program's GUI
# thread has been idle for 150 ms, and measures the GUI thread's CPU time
# from the click to the end of its work (/proc/PID/task/PID/schedstat).
# BENCH_RUNS rounds (default 5); medians over every click, with the
# lowest and highest in brackets. BENCH_BASELINE=OTHER_BUILD adds another
# build's installer (quiet and log) to the same rounds. BENCH_CPUS=A pins
# the programs and the X server to CPU A; BENCH_STRESS=N runs
# `stress-ng --cpu N` beside the whole run (unpinned), as load.
#
# Targets: a quiet click at most 5x the bare tree's; a click with the log
# at most 2x the quiet one.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../../../cmake/kiv-bench.sh
. "$(dirname "$0")/../../../cmake/kiv-bench.sh"

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
runs=${BENCH_RUNS:-5}
clicks=${BENCH_CLICKS:-6}
components=5000

bench_require_root
bench_install Xvfb:xvfb xdotool:xdotool gcc:gcc g++:g++ pkg-config:pkg-config ${BENCH_STRESS:+"stress-ng:stress-ng"}

bench_installers "$build"
bench_pins

bench_work setup-click

gcc -O2 -o "$work/clickcost" "$here/clickcost.c"
# shellcheck disable=SC2046
g++ -O2 -fPIC -o "$work/baretree" "$here/baretree.cpp" $(pkg-config --cflags --libs Qt5Widgets)

mkdir -p "$work/config"
{
    echo '<?xml version="1.0" encoding="utf-8"?>'
    echo '<setup><product>Gadget</product><version>2.0</version>'
    for i in $(seq "$components"); do
        printf '<component name="c%s"><handler>instexe</handler><display_name>Component %s</display_name>' "$i" "$i"
        printf '<group>Group %s</group><installer>/bin/true</installer></component>\n' $(((i - 1) / 100 + 1))
    done
    echo '</setup>'
} >"$work/config/setup.xml"

bench_xvfb "${pin[@]}"
bench_stress

# Clicks for one side: SIDE (bare, quiet, log) of BUILD; the probe's lines
# go to standard output.
run_once() {
    local which=$1 side=$2 folder=$work/run log=$work/run/log.txt window x y arguments=()
    rm -rf "$folder"
    mkdir -p "$folder/bin"
    bench_settings
    if [ "$side" = bare ]; then
        "${pin[@]}" "$work/baretree" "$components" 620 472 >"$work/where" 2>/dev/null &
        child=$!
        for _ in $(seq 600); do [ -s "$work/where" ] && break; sleep 0.1; done
        read -r x y <"$work/where"
        window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$child" 2>/dev/null | head -n 1 || true)
    else
        cp "${installers[$which]}" "$work/config/setup.xml" "$folder/bin/"
        : >"$log"
        [ "$side" = quiet ] || arguments=(-p "log=$log")
        (cd "$folder" && exec "${pin[@]}" ./bin/setup "${arguments[@]}") >/dev/null 2>&1 &
        child=$!
        window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$child" --name . 2>/dev/null | head -n 1 || true)
        # Once the first page is idle, Next to the components page; the
        # first component's box is there in the window of 620 x 472 pixels.
        [ -z "$window" ] || "$work/clickcost" "$child" "$window" -1 -1 0 >/dev/null
        [ -z "$window" ] || bench_press_next "$window"
        x=247
        y=86
    fi
    [ -n "$window" ] || bench_fail "no window for $side ($which)"
    "$work/clickcost" "$child" "$window" "$x" "$y" "$clicks" || bench_fail "the probe failed for $side ($which)"
    if [ "$side" = log ] && ! grep -q 'setting string pageFooter = Component 1 is optional' "$log"; then
        bench_fail "the click did not reach the first component ($which)"
    fi
    bench_stop
}

echo "Clicks, $runs rounds of $clicks clicks..." >&2
sides=(bare)
for which in "${builds[@]}"; do sides+=("$which:quiet" "$which:log"); done
results=$work/results
: >"$results"
for i in $(seq "$runs"); do
    # Each round starts with another side.
    order=("${sides[@]:$((i % ${#sides[@]}))}" "${sides[@]:0:$((i % ${#sides[@]}))}")
    for entry in "${order[@]}"; do
        which=${entry%%:*}
        side=${entry#*:}
        [ "$entry" = bare ] && which=bare side=bare
        run_once "$which" "$side" | awk -v s="$which:$side" '{ print s, $0 }' >>"$results"
    done
done

# The median of a column with the lowest and highest value.
summary() {
    awk -v s="$1" -v col="$2" '
        $1 == s { v[++n] = $col }
        END {
            if (!n) { print "-"; exit }
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
            printf "%.2f (%.2f-%.2f)", v[int((n + 1) / 2)], v[1], v[n]
        }' "$results"
}
median() { summary "$1" 3 | cut -d' ' -f1; }
bare=$(median bare:bare)
printf '\n| side | click CPU ms | busy ms | x bare | x quiet |\n|---|---|---|---|---|\n'
printf '| bare QTreeWidget | %s | %s | 1.0 | |\n' "$(summary bare:bare 3)" "$(summary bare:bare 5)"
for which in "${builds[@]}"; do
    quiet=$(median "$which:quiet")
    for side in quiet log; do
        m=$(median "$which:$side")
        printf '| %s, %s | %s | %s | %s | %s |\n' "$which" "$side" "$(summary "$which:$side" 3)" \
            "$(summary "$which:$side" 5)" "$(awk -v a="$m" -v b="$bare" 'BEGIN { printf "%.1f", a / b }')" \
            "$(awk -v a="$m" -v b="$quiet" 'BEGIN { printf "%.2f", a / b }')"
    done
done
