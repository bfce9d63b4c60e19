#!/bin/bash
# Benchmark of the installer `setup`. Not a test: it takes about two
# minutes and prints a table.
#
#   applications/install/bench/run-bench.sh [BUILD]      (BUILD: build)
#
# Use a Release build with the demo folder built (make demo, or a normal
# build with rpmbuild present). Run as root, as the installer requires.
# Needs, besides the project's build packages: xvfb, xdotool, strace and
# imagemagick (for the demo run); missing ones are installed with apt-get.
#
# 1. Start-up: from the launch to the first page ("next page: stpIntroPage"
#    in the debug log, which carries milliseconds), against a bare Qt
#    program (bareform.cpp, built here) that loads the same main form with
#    QUiLoader and reports once its event loop has run after show(). Both
#    sides are waited for in the same way (tail -F into grep, woken by
#    inotify, no polling), and each one's peak RSS (VmHWM) is read at that
#    moment. Paired runs, interleaved, on one Xvfb (that does not reset
#    between runs), each with fresh
#    settings folders; BENCH_RUNS (default 7) pairs, the median counts,
#    with the middle half of the runs (25th to 75th percentile) beside it.
#    Two installers: the demo's, and the same stub with a payload of
#    BENCH_PAYLOAD_FILES (default 3357) files, since every form and script
#    is first looked for in the payload. BENCH_BASELINE=OTHER_BUILD adds the
#    two installers of another build to the same pairs, for a before/after
#    comparison.
# 2. While the package tool runs: a setup.xml whose instrpm component's
#    installer is a script that prints half a package's hash marks (the
#    bar then shows a value; a busy bar moves, as the style draws it) and
#    sleeps 20 s; over 8 s of that wait, from
#    1 s after its start (well before its end, whose completion work
#    would otherwise be counted as waiting), the
#    installer's utime+stime (/proc/PID/stat) in percent of one core and
#    its main thread's context switches (wake-ups) a second. Once in the
#    default (Fusion) style, and once in the Windows style, which animates
#    nothing: what is left there is the wait itself.
# 3. fdatasync and fsync calls (strace -f): of the demo installer from its
#    launch to its first page; and of the demo road (run-demo.sh, every
#    page, which renews the demo's root and settings folders in BUILD), in
#    all processes (rpm's database included) and on the settings stores
#    (the user's settings and the install record).
#
# On a shared machine, pin the whole run: taskset -c 6,7 run-bench.sh.
#
# Targets: start-up at most 0.6 times the bare form and peak RSS at most
# half of it; while waiting, under 0.2 % of a core and fewer than 5
# wake-ups a second.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../../../cmake/kiv-bench.sh
. "$(dirname "$0")/../../../cmake/kiv-bench.sh"

here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../../.." && pwd)
build=$(cd "${1:-build}" && pwd)
runs=${BENCH_RUNS:-7}
payload_files=${BENCH_PAYLOAD_FILES:-3357}

installer=$build/applications/install/setup
payload_tool=$build/applications/payload-tool/payload-tool
demo_folder=$build/applications/install/demo/folder
form=$source_root/applications/install/appresources/linux/ui/main/main_form.ui
bench_require_built "$installer" "$payload_tool" "$demo_folder/setup"
bench_require_root

bench_install Xvfb:xvfb xauth:xauth xdotool:xdotool strace:strace import:imagemagick pkg-config:pkg-config

bench_work setup-bench

# The yardstick.
# shellcheck disable=SC2046
g++ -O2 -fPIC -o "$work/bareform" "$here/bareform.cpp" $(pkg-config --cflags --libs Qt5UiTools Qt5Widgets)

# The installer with a large payload: the demo's folder, the installer
# STUB packed again with many small files, in FOLDER.
pack_big() {
    local stub=$1 folder=$2 args=()
    mkdir -p "$folder/files"
    cp "$demo_folder"/setup.xml "$demo_folder"/license_en_US.txt "$demo_folder"/*.rpm "$folder/"
    for i in $(seq -w 1 "$payload_files"); do
        head -c 512 /dev/zero >"$folder/files/f$i.dat"
        args+=(--file "f$i.dat:files/f$i.dat")
    done
    (cd "$folder" && "$payload_tool" pack --stub "$stub" --out "$folder/setup" \
        --file "license_en_US.txt:license_en_US.txt" "${args[@]}" >/dev/null)
}
big=$work/big
pack_big "$installer" "$big"

bench_xvfb

# Peak resident memory of process PID so far, in KiB.
peak_rss() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

# Milliseconds from the launch of FOLDER/setup to its first page; the
# peak RSS then goes to the file RSS.
installer_startup() {
    local folder=$1 rss=$2 log=$work/startup.log start line
    bench_settings
    rm -f "$log"
    touch "$log"
    start=$(bench_now_ms)
    (cd "$folder" && exec ./setup -p "log=$log") >/dev/null 2>&1 &
    child=$!
    # Both sides of a pair wait for their line the same way.
    line=$(bench_line "$log" ' : next page: stpIntroPage' "$child" 30)
    [ -z "$line" ] || peak_rss "$child" >>"$rss"
    bench_stop
    [ -n "$line" ] || bench_fail "$folder/setup showed no first page"
    echo $(($(bench_stamp_ms "$line") - start))
}

# Milliseconds from the launch of the bare program to its report; the peak
# RSS then goes to the file RSS.
bare_startup() {
    local rss=$1 out=$work/bare.out start shown
    bench_settings
    rm -f "$out"
    touch "$out"
    start=$(bench_now_ms)
    "$work/bareform" "$form" >"$out" 2>/dev/null &
    child=$!
    shown=$(bench_line "$out" '^[0-9]' "$child" 30)
    [ -z "$shown" ] || peak_rss "$child" >>"$rss"
    bench_stop
    [ -n "$shown" ] || bench_fail "the bare form did not show"
    echo $((shown - start))
}

# The middle half of the values: "P25 to P75".
spread() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 3) / 4)] " to " v[int((3 * NR + 3) / 4)] }'; }

# The start-up of the demo installer of another build (BENCH_BASELINE)
# runs in the same pairs: the time of a settings-file sync depends on
# what else the disk is doing, so runs far apart are not comparable.
baseline_folder=
baseline_big=$work/baseline-big
if [ -n "${BENCH_BASELINE:-}" ]; then
    baseline_build=$(cd "$BENCH_BASELINE" && pwd)
    baseline_folder=$baseline_build/applications/install/demo/folder
    for file in "$baseline_folder/setup" "$baseline_build/applications/install/setup"; do
        [ -x "$file" ] || bench_fail "$file is missing"
    done
    pack_big "$baseline_build/applications/install/setup" "$baseline_big"
fi

echo "Start-up, $runs paired runs each..." >&2
: >"$work/demo.times" >"$work/big.times" >"$work/bare.times" >"$work/baseline.times" >"$work/baseline-big.times"
: >"$work/demo.rss" >"$work/big.rss" >"$work/bare.rss" >"$work/baseline.rss" >"$work/baseline-big.rss"
one_round() {
    bare_startup "$work/bare.rss" >>"$work/bare.times"
    installer_startup "$demo_folder" "$work/demo.rss" >>"$work/demo.times"
    installer_startup "$big" "$work/big.rss" >>"$work/big.times"
    baseline_round
}
baseline_round() {
    [ -n "$baseline_folder" ] || return 0
    installer_startup "$baseline_folder" "$work/baseline.rss" >>"$work/baseline.times"
    installer_startup "$baseline_big" "$work/baseline-big.rss" >>"$work/baseline-big.times"
}
for i in $(seq "$runs"); do
    # Alternate the order so that no side always runs first.
    if [ $((i % 2)) = 1 ]; then
        one_round
    else
        baseline_round
        installer_startup "$big" "$work/big.rss" >>"$work/big.times"
        installer_startup "$demo_folder" "$work/demo.rss" >>"$work/demo.times"
        bare_startup "$work/bare.rss" >>"$work/bare.times"
    fi
done
bare_ms=$(bench_median <"$work/bare.times")
demo_ms=$(bench_median <"$work/demo.times")
big_ms=$(bench_median <"$work/big.times")
bare_rss=$(bench_median <"$work/bare.rss")
demo_rss=$(bench_median <"$work/demo.rss")
big_rss=$(bench_median <"$work/big.rss")

echo "CPU while the package tool runs..." >&2
wait_folder=$work/wait
mkdir -p "$wait_folder"
cp "$installer" "$wait_folder/setup"
printf '#!/bin/sh\nprintf "Updating / installing...\\n   1:wait-1.0-1    ####################"\nexec /bin/sleep "$1"\n' \
    >"$wait_folder/bench-wait-tool"
chmod 755 "$wait_folder/bench-wait-tool"
bench_setup_xml "$wait_folder/setup.xml" wait handler=instrpm display_name="A package tool that sleeps" \
    installer=bench-wait-tool command_line=20
# Percent of one core that the installer uses over 8 s while the package
# tool sleeps; with a style named, under that widget style.
wait_cpu() {
    local style=$1 log=$work/wait.log t0 t1 c0 c1
    bench_settings
    rm -f "$log"
    (cd "$wait_folder" && PATH=$wait_folder:$PATH QT_STYLE_OVERRIDE=$style exec ./setup -p "log=$log") \
        >/dev/null 2>&1 &
    child=$!
    bench_next_until "$log" ' : next page: stpIntroPage' 'instrpm: running' \
        || bench_fail "the package tool did not start"
    sleep 1
    t0=$(bench_now_ms)
    c0=$(ticks)
    s0=$(bench_switches)
    sleep 8
    s1=$(bench_switches)
    c1=$(ticks)
    t1=$(bench_now_ms)
    bench_stop
    awk -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v hz="$(getconf CLK_TCK)" -v ms=$((t1 - t0)) \
        'BEGIN { printf "%.3f %.1f", 100 * c / hz / (ms / 1000), s / (ms / 1000) }'
}
ticks() { sed 's/.*) //' "/proc/$child/stat" | awk '{ print $12 + $13 }'; }
read -r cpu wakeups <<<"$(wait_cpu "")"
# The Windows style has no animations at all: what is left is the wait
# itself.
read -r cpu_plain wakeups_plain <<<"$(wait_cpu windows)"

echo "Syncs up to the first page..." >&2
bench_settings
log=$work/first.log
(cd "$demo_folder" && exec strace -f -y -qq -ttt -e trace=fdatasync,fsync -o "$work/first.trace" \
    ./setup -p "log=$log") >/dev/null 2>&1 &
child=$!
line=
for _ in $(seq 1500); do
    line=$(grep -m 1 ' : next page: stpIntroPage' "$log" 2>/dev/null || true)
    [ -n "$line" ] && break
    sleep 0.02
done
sleep 0.5
# strace ends with the installer it traces.
kill "$(pgrep -P "$child" | head -n 1)" 2>/dev/null || kill "$child" 2>/dev/null || true
wait "$child" 2>/dev/null || true
child=
[ -n "$line" ] || bench_fail "no first page under strace"
first=$(awk -v ms="$(bench_stamp_ms "$line")" 'BEGIN { printf "%.3f", ms / 1000 }')
# Only the calls: strace also writes a line for each signal (the SIGCHLD
# of the bus launcher that the toolkit tries).
syncs_first=$(awk -v first="$first" '/(fdatasync|fsync)\(/ && $2 + 0 <= first + 0.0005 { n++ } END { print n + 0 }' \
    "$work/first.trace")

echo "The demo road under strace..." >&2
kill "$xvfb" 2>/dev/null || true
wait "$xvfb" 2>/dev/null || true
xvfb=
unset DISPLAY
trace=$work/trace
strace -f -y -qq -e trace=fdatasync,fsync -o "$trace" \
    "$source_root/applications/install/demo/run-demo.sh" "$build" >"$work/demo-run.out" 2>&1 || {
    cat "$work/demo-run.out" >&2
    bench_fail "the demo run failed (its output above)"
}
syncs_all=$(grep -cE '(fdatasync|fsync)\(' "$trace" || true)
syncs_settings=$(grep -E '(fdatasync|fsync)\(' "$trace" | grep -c '/demo/settings/' || true)

mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
echo
echo "| measure | value | target |"
echo "|---|---|---|"
echo "| start-up, bare form (QUiLoader) | $bare_ms ms (middle half $(spread <"$work/bare.times")) | |"
echo "| start-up to the first page, demo installer | $demo_ms ms ($(bench_ratio "$demo_ms" "$bare_ms"); middle half $(spread <"$work/demo.times")) | at most 0.6x |"
echo "| start-up to the first page, $payload_files-file payload | $big_ms ms ($(bench_ratio "$big_ms" "$bare_ms"); middle half $(spread <"$work/big.times")) | at most 0.6x |"
echo "| peak RSS, bare form | $(mib "$bare_rss") | |"
echo "| peak RSS at the first page, demo installer | $(mib "$demo_rss") ($(bench_ratio "$demo_rss" "$bare_rss")) | at most 0.5x |"
echo "| peak RSS at the first page, $payload_files-file payload | $(mib "$big_rss") ($(bench_ratio "$big_rss" "$bare_rss")) | at most 0.5x |"
if [ -n "$baseline_folder" ]; then
    baseline_ms=$(bench_median <"$work/baseline.times")
    baseline_big_ms=$(bench_median <"$work/baseline-big.times")
    echo "| start-up to the first page, demo installer of $BENCH_BASELINE | $baseline_ms ms ($(bench_ratio "$baseline_ms" "$bare_ms"); middle half $(spread <"$work/baseline.times")) | |"
    echo "| start-up to the first page, $payload_files-file payload, of $BENCH_BASELINE | $baseline_big_ms ms ($(bench_ratio "$baseline_big_ms" "$bare_ms"); middle half $(spread <"$work/baseline-big.times")) | |"
    # Per pair: this build's time less the baseline's, run next to it.
    paired() { paste "$1" "$2" | awk '{ print $1 - $2 }' >"$work/paired"; echo "$(bench_median <"$work/paired") ms (middle half $(spread <"$work/paired"))"; }
    echo "| per pair, this build less $BENCH_BASELINE: demo installer | $(paired "$work/demo.times" "$work/baseline.times") | |"
    echo "| per pair, this build less $BENCH_BASELINE: $payload_files-file payload | $(paired "$work/big.times" "$work/baseline-big.times") | |"
    echo "| peak RSS at the first page, demo installer and $payload_files-file payload, of $BENCH_BASELINE | $(mib "$(bench_median <"$work/baseline.rss")"), $(mib "$(bench_median <"$work/baseline-big.rss")") | |"
fi
echo "| installer CPU while the package tool sleeps, default (Fusion) style | $cpu % of a core | under 0.2 % |"
echo "| main-thread wake-ups while it sleeps, default style | $wakeups a second | fewer than 5 |"
echo "| the same, Windows style (no animations): CPU, wake-ups | $cpu_plain %, $wakeups_plain a second | |"
echo "| fdatasync+fsync from the launch to the first page | $syncs_first | |"
echo "| fdatasync+fsync on the demo road: settings stores | $syncs_settings | |"
echo "| fdatasync+fsync on the demo road: all processes | $syncs_all | |"
