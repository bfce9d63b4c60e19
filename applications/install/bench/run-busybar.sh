#!/bin/bash
# What the busy bar costs while an installer program runs, against a bare
# QProgressBar in its busy state. Not a test: it takes a few minutes and
# prints a table.
#
#   applications/install/bench/run-busybar.sh [BUILD]      (BUILD: build)
#
# Use a Release build. Run as root, as the installer requires. Needs xvfb,
# xdotool and g++ with the Qt headers; missing tools are installed with
# apt-get.
#
# Each round runs, in turns (the order changes every round), on one Xvfb:
#   bare:      barebusy.cpp (built here): the installer's main form loaded
#              with QUiLoader, its progress bar given the busy range, in
#              the same style and at the same size as in the installer;
#   installer: the installer with one instexe component whose program
#              sleeps (/bin/sleep), with the ui style "none", so that the
#              window stays on the screen with the busy bar while it runs.
# Over BENCH_SECONDS (default 8) from 1 s after the bar is busy: the
# process's CPU time (all its threads, /proc/PID/task/*/schedstat) in
# percent of one core, and the wake-ups of its main thread (the GUI
# thread): voluntary and involuntary context switches a second
# (/proc/PID/task/PID/status). BENCH_RUNS rounds (default 5); medians, with
# the lowest and highest in brackets. BENCH_BASELINE=OTHER_BUILD adds
# another build's installer to the same rounds. BENCH_CPUS=A pins the
# programs and the X server to CPU A; BENCH_STRESS=N runs
# `stress-ng --cpu N` beside the whole run (unpinned), as load.
#
# Target: CPU and wake-ups within 1.2x of the bare bar.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../../../cmake/kiv-bench.sh
. "$(dirname "$0")/../../../cmake/kiv-bench.sh"

here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../../.." && pwd)
build=$(cd "${1:-build}" && pwd)
runs=${BENCH_RUNS:-5}
seconds=${BENCH_SECONDS:-8}
form=$source_root/applications/install/appresources/linux/ui/main/main_form.ui

bench_require_root
bench_install Xvfb:xvfb xdotool:xdotool g++:g++ pkg-config:pkg-config ${BENCH_STRESS:+"stress-ng:stress-ng"}

bench_installers "$build"
bench_pins

bench_work setup-busybar

# shellcheck disable=SC2046
g++ -O2 -fPIC -o "$work/barebusy" "$here/barebusy.cpp" $(pkg-config --cflags --libs Qt5UiTools Qt5Widgets)

mkdir -p "$work/config"
bench_setup_xml "$work/config/setup.xml" wait handler=instexe display_name="An installer program that sleeps" \
    installer=/bin/sleep command_line=600 ui=none

bench_xvfb "${pin[@]}"
bench_stress

now_ns() { date +%s%N; }
# The CPU time of every thread of the child, in nanoseconds.
cpu_ns() { cat "/proc/$child"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { print n + 0 }'; }

# One measurement of SIDE (bare, or a build's installer): "CPU% WAKEUPS/S".
run_once() {
    local side=$1 folder=$work/run log=$work/run/log.txt t0 t1 c0 c1 s0 s1
    rm -rf "$folder"
    mkdir -p "$folder/bin"
    bench_settings
    if [ "$side" = bare ]; then
        "${pin[@]}" "$work/barebusy" "$form" >/dev/null 2>&1 &
        child=$!
        timeout 60 xdotool search --sync --onlyvisible --pid "$child" >/dev/null 2>&1 || true
    else
        cp "${installers[$side]}" "$work/config/setup.xml" "$folder/bin/"
        : >"$log"
        (cd "$folder" && exec "${pin[@]}" ./bin/setup -p "log=$log") >/dev/null 2>&1 &
        child=$!
        bench_next_until "$log" ' : next page: ' 'instexe: starting' \
            || bench_fail "the installer program did not start ($side)"
    fi
    sleep 1
    t0=$(now_ns)
    c0=$(cpu_ns)
    s0=$(bench_switches)
    sleep "$seconds"
    s1=$(bench_switches)
    c1=$(cpu_ns)
    t1=$(now_ns)
    bench_stop
    awk -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v ns=$((t1 - t0)) \
        'BEGIN { printf "%.2f %.1f\n", 100 * c / ns, s / (ns / 1e9) }'
}

echo "Busy bar, $runs rounds of ${seconds} s..." >&2
sides=(bare "${builds[@]}")
results=$work/results
: >"$results"
for i in $(seq "$runs"); do
    order=("${sides[@]:$((i % ${#sides[@]}))}" "${sides[@]:0:$((i % ${#sides[@]}))}")
    for side in "${order[@]}"; do
        echo "$side $(run_once "$side")" >>"$results"
    done
done

summary() {
    awk -v s="$1" -v col="$2" -v f="$3" '
        $1 == s { v[++n] = $col }
        END {
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
            printf f " (" f "-" f ")", v[int((n + 1) / 2)], v[1], v[n]
        }' "$results"
}
median() { summary "$1" "$2" "$3" | cut -d' ' -f1; }
printf '\n| side | CPU %% of a core | main-thread wake-ups a second | CPU x bare | wake-ups x bare |\n'
printf '|---|---|---|---|---|\n'
for side in "${sides[@]}"; do
    printf '| %s | %s | %s | %s | %s |\n' "$side" "$(summary "$side" 2 %.2f)" "$(summary "$side" 3 %.0f)" \
        "$(awk -v a="$(median "$side" 2 %.3f)" -v b="$(median bare 2 %.3f)" 'BEGIN { printf "%.2f", a / b }')" \
        "$(awk -v a="$(median "$side" 3 %.1f)" -v b="$(median bare 3 %.1f)" 'BEGIN { printf "%.2f", a / b }')"
done
