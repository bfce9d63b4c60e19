#!/bin/bash
# Window stalls: how long the installer's window leaves the user without
# an answer on pages at the sizes a configuration allows. Not a test: it
# takes a few minutes and prints a table.
#
#   applications/install/bench/run-stalls.sh [BUILD]      (BUILD: build)
#
# Use a Release build with the tests built (the window probe plug-in comes
# from BUILD/applications/install/tests/probe). Run as root, as the
# installer requires. Needs xvfb, xdotool, gcc, pkg-config and the xcb
# headers (libxcb1-dev); missing ones are installed with apt-get.
#
# Four installers, each a fresh folder with the window probe beside it:
# a plain-text licence of 1 MiB and one of 10 MiB, an HTML licence of
# 10 MiB (each followed by the component page with one component), and
# 5,000 components in groups of 100 (no licence). The probe (stallprobe.c,
# built here) presses what a user presses, from the first page once the
# window is idle:
#   licence (plain or HTML): Next to the licence (show), Alt+A (accept),
#               Next (leave), Back to the licence (back), Next again
#               (again);
#   components: Next to the component page (show), a click on the first
#               component's box (click) and another one (click2), Back to
#               the first page (back);
#   components-quiet: the same up to click2, with no debug log, as a user
#               runs the installer.
# For each step it prints the longest time the window took to answer a
# ping (gap: what the user feels as a frozen window), how long the GUI
# thread went on working after the input (busy: the licence still coming
# into its view, the rows still coming; an HTML licence is first read on
# a thread of its own, which busy does not count), and the process's peak
# resident memory (VmHWM) so far. The installer writes its debug log, as
# in the tests (but for components-quiet): the probe knows from it when a
# step's page has come. BENCH_RUNS (default 5) runs of each installer on
# one Xvfb (that does not reset between runs), each with fresh settings
# folders; medians, with the smallest and largest value in brackets.
# BENCH_BASELINE=OTHER_BUILD adds the installer of another build to the
# same rounds, for a before/after comparison. BENCH_CPUS=A,B pins the
# installer to CPU A and the probe to CPU B (on a shared machine, pick two
# that nothing else uses).
#
# Target: every gap under 100 ms.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../../../cmake/kiv-bench.sh
. "$(dirname "$0")/../../../cmake/kiv-bench.sh"

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
runs=${BENCH_RUNS:-5}

bench_require_root
bench_install Xvfb:xvfb xdotool:xdotool gcc:gcc pkg-config:pkg-config /usr/include/xcb/xcb.h:libxcb1-dev

# The installer and its window probe of a build.
build_files() {
    bench_require_built "$1/applications/install/setup" "$1/applications/install/tests/probe/libvok_windowprobe.so"
}
build_files "$build"
builds=(after)
declare -A build_dir=([after]=$build)
if [ -n "${BENCH_BASELINE:-}" ]; then
    build_dir[before]=$(cd "$BENCH_BASELINE" && pwd)
    build_files "${build_dir[before]}"
    builds=(before after)
fi

bench_pins
bench_work setup-stalls

# shellcheck disable=SC2046
gcc -O2 -o "$work/stallprobe" "$here/stallprobe.c" $(pkg-config --cflags --libs xcb)

# Numbered lines of plain text, BYTES long in all.
licence() {
    awk -v bytes="$1" 'BEGIN {
        line = ". The licensee shall not copy, modify or distribute the software."
        for (n = 1; total < bytes; n++) {
            text = n line
            if (total + length(text) + 1 > bytes)
                text = substr(text, 1, bytes - total - 1)
            total += length(text) + 1
            print text
        }
    }'
}

# An HTML licence BYTES long: numbered paragraphs with a bold number, an
# italic word and a link, under a heading.
html_licence() {
    awk -v bytes="$1" 'BEGIN {
        head = "<html><head><title>Licence</title></head><body>\n<h1>Software licence agreement</h1>\n"
        tail = "</body></html>\n"
        printf "%s", head
        total = length(head) + length(tail)
        for (n = 1; ; n++) {
            text = "<p><b>" n ".</b> The licensee shall <i>not</i> copy, modify or distribute the software; " \
                "see <a href=\"https://example.com/terms#" n "\">the terms</a>.</p>"
            if (total + length(text) + 1 > bytes)
                break
            total += length(text) + 1
            print text
        }
        printf "%s", tail
    }'
}

head_xml='<?xml version="1.0" encoding="utf-8"?>
<setup><product>Gadget</product><version>2.0</version>'
component() {
    printf '<component name="c%s"><handler>instexe</handler><display_name>Component %s</display_name>' "$1" "$1"
    printf '<group>Group %s</group><installer>/bin/true</installer></component>\n' "$2"
}
mkdir -p "$work/configs/licence-1MiB" "$work/configs/licence-10MiB" "$work/configs/licence-html-10MiB" \
    "$work/configs/components"
licence $((1024 * 1024)) >"$work/configs/licence-1MiB/license_en_US.txt"
licence $((10 * 1024 * 1024)) >"$work/configs/licence-10MiB/license_en_US.txt"
html_licence $((10 * 1024 * 1024)) >"$work/configs/licence-html-10MiB/license_en_US.txt"
for dir in "$work"/configs/licence-*; do
    {
        echo "$head_xml"
        echo '<agreement><path>license_{locale}.txt</path><search>{app_path}</search>'
        echo '<text_agree>I &amp;accept the licence</text_agree></agreement>'
        component 1 1
        echo '</setup>'
    } >"$dir/setup.xml"
done
{
    echo "$head_xml"
    for i in $(seq 5000); do component "$i" $(((i - 1) / 100 + 1)); done
    echo '</setup>'
} >"$work/configs/components/setup.xml"
# BENCH_SCENARIOS="components components-quiet" runs only those.
read -r -a scenarios <<<"${BENCH_SCENARIOS:-licence-1MiB licence-10MiB licence-html-10MiB components components-quiet}"

bench_xvfb

# The middle of a button (btnBack, ...) in the window's pixels, from the
# window probe's last snapshot in LOG: "X,Y".
button_middle() {
    awk -v name="$2" '
        / : window probe: client / { split($NF, s, "x"); split($(NF - 1), c, ",") }
        / : window probe: button / && $(NF - 3) == name { split($(NF - 1), b, ","); split($NF, z, "x");
            x = b[1] - c[1] + int(z[1] / 2); y = b[2] - c[2] + int(z[2] / 2) }
        END { if (x != "") print x "," y }' "$1"
}

# One run of the installer of BUILD (before, after) with SCENARIO; the
# probe's lines go to standard output.
run_once() {
    local which=$1 scenario=$2 folder=$work/run log=$work/run/log.txt window back steps arguments
    rm -rf "$folder"
    mkdir -p "$folder/bin"
    bench_settings
    cp "${build_dir[$which]}/applications/install/setup" \
        "${build_dir[$which]}/applications/install/tests/probe/libvok_windowprobe.so" "$folder/bin/"
    cp "$work/configs/${scenario%-quiet}"/* "$folder/bin/"
    : >"$log"
    arguments=(-p "log=$log")
    [ "$scenario" = "${scenario%-quiet}" ] || arguments=()
    (cd "$folder" && exec "${installer_pin[@]}" ./bin/setup "${arguments[@]}") >/dev/null 2>&1 &
    child=$!
    if [ ${#arguments[@]} = 0 ]; then
        # No log: the first page once the window is there; the probe's
        # first step waits for it to be idle.
        window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$child" --name . 2>/dev/null | head -n 1 || true)
        back=-
    else
        # The first page, once the window probe has seen it.
        bench_line "$log" ' : window probe: end' "$child" 60 >/dev/null
        window=$(xdotool search --onlyvisible --pid "$child" --name . 2>/dev/null | head -n 1 || true)
        back=$(button_middle "$log" btnBack)
    fi
    [ -n "$window" ] && [ -n "$back" ] || bench_fail "no window for $scenario ($which)"
    case $scenario in
    licence-*)
        steps=(idle:none: "show:key=Return:title License Agreement" "accept:key=alt+a:button btnNext on"
            "leave:key=Return:title Please choose" "back:click=$back:title License Agreement"
            "again:key=Return:title Please choose")
        ;;
    components)
        # The first component's box, where the window of 620 x 472 pixels
        # has it; each click's state pass then logs every component.
        steps=(idle:none: "show:key=Return:title Please choose"
            "click:click=247,86:Component: " "click2:click=247,86:Component: " "back:click=$back:title Welcome")
        ;;
    components-quiet)
        # Without the log nothing says when a step's page has come: each
        # step ends once the window is idle again.
        steps=(idle:none: show:key=Return: "click:click=247,86:" "click2:click=247,86:")
        ;;
    esac
    "${probe_pin[@]}" "$work/stallprobe" "$window" "$log" "$child" "${steps[@]}" \
        || bench_fail "the probe failed for $scenario ($which)"
    bench_stop
}

echo "Window stalls, $runs runs of each installer..." >&2
results=$work/results
: >"$results"
for i in $(seq "$runs"); do
    bench_order "$i" "${builds[@]}"
    for which in "${order[@]}"; do
        for scenario in "${scenarios[@]}"; do
            run_once "$which" "$scenario" >"$work/steps"
            awk -v b="$which" -v s="$scenario" '{ print b, s, $0 }' "$work/steps" >>"$results"
        done
    done
done

# "BUILD SCENARIO STEP ready MS busy MS gap MS cpu MS slow MS rss KIB hwm KIB"
# The median of a column, with the smallest and largest value.
summary() {
    awk -v b="$1" -v s="$2" -v step="$3" -v col="$4" -v div="$5" '
        $1 == b && $2 == s && $3 == step { v[++n] = $col / div }
        END {
            if (!n) { print "-"; exit }
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
            printf "%.0f (%.0f-%.0f)", v[int((n + 1) / 2)], v[1], v[n]
        }' "$results"
}
printf '\n%-17s %-7s %-7s %-18s %-20s %s\n' scenario step build "gap ms" "busy ms" "peak MiB"
for scenario in "${scenarios[@]}"; do
    for step in $(awk -v s="$scenario" '$2 == s && $1 == "after" { print $3 }' "$results" | awk '!seen[$0]++'); do
        [ "$step" = idle ] && continue
        for which in "${builds[@]}"; do
            printf '%-17s %-7s %-7s %-18s %-20s %s\n' "$scenario" "$step" "$which" \
                "$(summary "$which" "$scenario" "$step" 9 1)" "$(summary "$which" "$scenario" "$step" 7 1)" \
                "$(summary "$which" "$scenario" "$step" 17 1024)"
        done
    done
done
