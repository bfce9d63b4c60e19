#!/bin/bash
# Benchmark of the documentation copy: the installer `setup` copying a
# documentation tree of many small files, against `cp -r` of the same
# tree. Not a test: it takes a few minutes and prints a table.
#
#   plugins/setup/bench/run-docs-bench.sh [BUILD]      (BUILD: build)
#
# Use a Release build. Run as root, as the installer requires. Needs
# Xvfb, openbox and xdotool (missing ones are installed with apt-get).
#
# The tree: BENCH_FILES (default 20000) files of BENCH_FILE_SIZE bytes
# (default 2048) in folders of 100, beside the installer, named by a
# setup.xml with one documentation component. Each run starts the
# installer on a private Xvfb with a window manager and fresh settings and
# home folders, presses Return on every page up to the install list page
# and reads the copy's time off the debug log (which carries
# milliseconds): from "next page: StpListPage" to "@@@@ Setup succeeded
# for handler" (the span also holds the first paint of that page, about
# 0.1 s), and the installer's CPU time (utime+stime) over the same span,
# read from /proc when those lines appear. The log is followed with
# tail -F into grep (inotify, no polling). Then `cp -r` of the same tree
# into a new folder, with cp's CPU time. Every output is removed and the
# disk synced right before its run. BENCH_RUNS (default 7) rounds; the
# median counts, with the lowest and highest. BENCH_CPUS (a taskset list)
# pins the installer, its X server and window manager, and cp.
# BENCH_BASELINE names another build, whose installer then runs in the
# same rounds, by turns before and after this one.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../../../cmake/kiv-bench.sh
. "$(dirname "$0")/../../../cmake/kiv-bench.sh"

build=$(cd "${1:-build}" && pwd)
runs=${BENCH_RUNS:-7}
files=${BENCH_FILES:-20000}
file_size=${BENCH_FILE_SIZE:-2048}
bench_pins

installer=$build/applications/install/setup
bench_require_built "$installer"
baseline=
if [ -n "${BENCH_BASELINE:-}" ]; then
    baseline=$(cd "$BENCH_BASELINE" && pwd)/applications/install/setup
    bench_require_built "$baseline"
fi
bench_require_root

bench_install Xvfb:xvfb openbox:openbox xdotool:xdotool /usr/bin/time:time

bench_work docs-bench

# The installer folders: each installer with the same setup.xml and tree.
tree=$work/tree
mkdir -p "$tree"
for ((i = 0; i < files; i += 100)); do
    dir=$tree/part$((i / 100))
    mkdir -p "$dir"
    n=$((files - i < 100 ? files - i : 100))
    head -c $((n * file_size)) /dev/urandom | split -b "$file_size" -d -a 3 --additional-suffix=.html - "$dir/page"
done
make_folder() {
    mkdir -p "$1"
    cp "$2" "$1/setup"
    ln -s "$tree" "$1/docsrc"
    bench_setup_xml "$1/setup.xml" docs handler=tbdocsinstaller display_name="Bench documentation" srcdir=docsrc \
        size=1 filecount="$files"
}
make_folder "$work/this" "$installer"
[ -z "$baseline" ] || make_folder "$work/baseline" "$baseline"

bench_xvfb "${pin[@]}"
"${pin[@]}" openbox >/dev/null 2>&1 &
wm=$!

ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

# One install from FOLDER: prints "COPY_MS CPU_MS".
install_run() {
    local folder=$1 log=$work/setup.log pages=0 line cpu0 cpu1 start end
    bench_settings
    rm -f "$log"
    touch "$log"
    sync
    (cd "$folder" && exec "${pin[@]}" ./setup -p "log=$log" >/dev/null 2>&1) &
    child=$!
    # Return on each page up to the install list page; a page that has
    # not gone after two seconds gets it again, unless it has gone since
    # (a key can come before the page takes it, and a late one must not
    # press the next page as well).
    line=$(bench_line "$log" ' : next page: ' "$child" 60)
    while [ -n "$line" ] && [[ $line != *' : next page: StpListPage'* ]]; do
        pages=$((pages + 1))
        local w next=
        w=$(timeout 10 xdotool search --sync --onlyvisible --pid "$child" 2>/dev/null | head -n 1 || true)
        for _ in 1 2 3 4 5; do
            if [ -n "$w" ] && [ "$(grep -c -- ' : next page: ' "$log")" -le "$pages" ]; then
                xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true
                xdotool key --clearmodifiers Return 2>/dev/null || true
            fi
            next=$(bench_line "$log" ' : next page: ' "$child" 2 $((pages + 1)))
            [ -n "$next" ] && break
        done
        line=$next
    done
    [ -n "$line" ] || bench_fail "the installer did not reach the install list page"
    cpu0=$(ticks "$child")
    line=$(bench_line "$log" '@@@@ Setup ' "$child" 600)
    cpu1=$(ticks "$child")
    case $line in
    *'Setup succeeded'*) ;;
    *) bench_fail "the copy did not succeed: $line" ;;
    esac
    start=$(bench_stamp_ms "$(grep -m 1 ' : next page: StpListPage' "$log")")
    end=$(bench_stamp_ms "$line")
    bench_stop
    [ "$(find "$HOME/Help" -type f | wc -l)" = "$files" ] || bench_fail "the copy is incomplete"
    echo "$((end - start)) $(((cpu1 - cpu0) * 1000 / $(getconf CLK_TCK)))"
}

# One cp -r of the tree: prints "COPY_MS CPU_MS".
cp_run() {
    rm -rf "$work/cp"
    sync
    local start end
    start=$(date +%s%N)
    "${pin[@]}" /usr/bin/time -f '%U %S' -o "$work/cp.cpu" cp -r "$tree" "$work/cp"
    end=$(date +%s%N)
    echo "$(((end - start) / 1000000)) $(awk '{ printf "%d", ($1 + $2) * 1000 }' "$work/cp.cpu")"
}

: >"$work/this.times" >"$work/baseline.times" >"$work/cp.times"
echo "$runs rounds of $files files..." >&2
for i in $(seq "$runs"); do
    if [ -n "$baseline" ] && ((i % 2)); then install_run "$work/baseline" >>"$work/baseline.times"; fi
    install_run "$work/this" >>"$work/this.times"
    if [ -n "$baseline" ] && ! ((i % 2)); then install_run "$work/baseline" >>"$work/baseline.times"; fi
    cp_run >>"$work/cp.times"
done

# median (lowest-highest) of column COLUMN of FILE
summary() {
    awk -v c="$2" '{ print $c }' "$1" | sort -n | awk '{ v[NR] = $1 } END { printf "%d ms (%d-%d)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}
median() { awk -v c="$2" '{ print $c }' "$1" | bench_median; }
cp_ms=$(median "$work/cp.times" 1)
echo
echo "| measure | copy | installer CPU | copy / cp -r |"
echo "|---|---|---|---|"
echo "| cp -r | $(summary "$work/cp.times" 1) | $(summary "$work/cp.times" 2) (cp's) | |"
echo "| installer ($build) | $(summary "$work/this.times" 1) | $(summary "$work/this.times" 2) | $(bench_ratio "$(median "$work/this.times" 1)" "$cp_ms") |"
if [ -n "$baseline" ]; then
    echo "| installer ($BENCH_BASELINE) | $(summary "$work/baseline.times" 1) | $(summary "$work/baseline.times" 2) | $(bench_ratio "$(median "$work/baseline.times" 1)" "$cp_ms") |"
fi
