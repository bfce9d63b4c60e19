#!/bin/bash
# A package tool's error output on the install list page: how long the
# installer takes to drain it, against `cat`, and how long the window
# leaves the user unanswered meanwhile. Not a test: it takes a few minutes
# and prints a table.
#
#   applications/install/bench/run-erroroutput.sh [BUILD]      (BUILD: build)
#
# Use a Release build. Run as root, as the installer requires. Needs xvfb,
# xdotool, gcc, pkg-config and the xcb headers (libxcb1-dev); missing ones
# are installed with apt-get.
#
# The tool (errwriter.c, built here) writes BENCH_SIZES (default "1 10
# 100") MiB of lines of each length in BENCH_LINES bytes (default 128;
# numbered) to its error output, one write a line as rpm writes its
# messages, or in writes of BENCH_WRITE bytes; a length of 0 is a progress
# meter, "\r" and no line end. The component shows it (ui full).
# The installer, a fresh folder and fresh settings folders for every run
# on one Xvfb without a window manager, goes from its first page to the
# install list page with Return; the window probe of the stall benchmark
# (stallprobe.c) pings the window meanwhile. For each run: drain, from the
# tool's start to the failure of its component in the debug log (which
# carries milliseconds; the tool ends with status 1), against `errwriter
# MIB 2>&1 >/dev/null | cat >/dev/null`, timed the same way around; and
# gap, the longest time the window took to answer a ping from the Return
# to the end of the run. BENCH_RUNS (default 5) runs; medians, with the
# smallest and largest value in brackets. BENCH_BASELINE=OTHER_BUILD adds
# the installer of another build to the same rounds. BENCH_CPUS=A,B pins
# the installer (or cat) and the tool to CPU A and the probe to CPU B.
#
# Targets: drain within 1.5 times cat's, every gap under 100 ms.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../../../cmake/kiv-bench.sh
. "$(dirname "$0")/../../../cmake/kiv-bench.sh"

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
runs=${BENCH_RUNS:-5}
read -r -a sizes <<<"${BENCH_SIZES:-1 10 100}"
read -r -a lengths <<<"${BENCH_LINES:-128}"
write=${BENCH_WRITE:-}

bench_require_root
bench_install Xvfb:xvfb xdotool:xdotool gcc:gcc pkg-config:pkg-config /usr/include/xcb/xcb.h:libxcb1-dev

builds=(after)
declare -A build_dir=([after]=$build)
if [ -n "${BENCH_BASELINE:-}" ]; then
    build_dir[before]=$(cd "$BENCH_BASELINE" && pwd)
    builds=(before after)
fi
for which in "${builds[@]}"; do
    bench_require_built "${build_dir[$which]}/applications/install/setup"
done
bench_pins
bench_work setup-erroroutput

# shellcheck disable=SC2046
gcc -O2 -o "$work/stallprobe" "$here/stallprobe.c" $(pkg-config --cflags --libs xcb)
cat >"$work/errwriter.c" <<'EOF'
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* errwriter MIB [LINE [WRITE]]: MIB MiB of lines of LINE bytes (default
 * 128; numbered where they hold 16 bytes or more) to standard error, in
 * writes of WRITE bytes (default: one write a line). LINE 0: a progress
 * meter, a "\r" at the start of each write and no line end. Exit
 * status 1. */
int main(int argc, char **argv)
{
    const long total = (argc > 1 ? atol(argv[1]) : 1) * 1048576L;
    const long length = argc > 2 ? atol(argv[2]) : 128;
    const long size = argc > 3 ? atol(argv[3]) : (length > 0 ? length : 16);
    char *buffer = malloc((size_t)size);
    char number[32];
    long filled = 0, line = 0, in = 0;
    for (long done = 0; done < total; ++done) {
        char c = 'x';
        if (length == 0)
            c = filled == 0 ? '\r' : 'x';
        else if (in == length - 1)
            c = '\n';
        else if (length >= 16 && in < 16) {
            if (in == 0)
                snprintf(number, sizeof number, "error: %-9ld", line);
            c = number[in];
        }
        buffer[filled++] = c;
        if (length > 0 && ++in == length) {
            in = 0;
            ++line;
        }
        if (filled == size || done + 1 == total) {
            if (write(2, buffer, (size_t)filled) < 0)
                return 2;
            filled = 0;
        }
    }
    return 1;
}
EOF
gcc -O2 -o "$work/errwriter" "$work/errwriter.c"

bench_xvfb

# One run of the installer of BUILD with MIB MiB of lines of LENGTH:
# "drain MS gap MS".
run_once() {
    local which=$1 mib=$2 length=$3 folder=$work/run log=$work/run/log.txt window start end probe
    rm -rf "$folder"
    mkdir -p "$folder/bin"
    bench_settings
    cp "${build_dir[$which]}/applications/install/setup" "$work/errwriter" "$folder/bin/"
    cat >"$folder/bin/setup.xml" <<EOF
<?xml version="1.0" encoding="utf-8"?>
<setup><product>Gadget</product><version>2.0</version>
<component name="tool"><handler>instrpm</handler><display_name>Gadget package</display_name><ui>full</ui>
<installer>errwriter</installer><command_line>$mib $length $write</command_line></component>
</setup>
EOF
    : >"$log"
    (cd "$folder" && exec "${installer_pin[@]}" ./bin/setup -p "log=$log") >/dev/null 2>&1 &
    child=$!
    bench_line "$log" ' : next page: stpIntroPage' "$child" 60 >/dev/null
    window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$child" --name . 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] || bench_fail "no window ($which, $mib MiB)"
    probe=$("${probe_pin[@]}" "$work/stallprobe" "$window" "$log" "$child" idle:none: \
        "install:key=Return:ListPage setting install success") || bench_fail "the probe failed ($which, $mib MiB)"
    start=$(bench_stamp_ms "$(grep -m 1 ' : instrpm: starting ' "$log")")
    end=$(bench_stamp_ms "$(grep -m 1 ' : @@@@ Setup failed for handler ' "$log")")
    bench_stop
    # "install ready MS busy MS gap MS ..."
    echo "drain $((end - start)) gap $(echo "$probe" | awk '$1 == "install" { print $7 }')"
}

cat_once() {
    local mib=$1 length=$2 start
    start=$(bench_now_ms)
    # shellcheck disable=SC2086
    "${installer_pin[@]}" "$work/errwriter" "$mib" "$length" $write 2>&1 >/dev/null | "${installer_pin[@]}" cat >/dev/null || true
    echo "drain $(($(bench_now_ms) - start)) gap 0"
}

echo "Error output, $runs runs..." >&2
results=$work/results
: >"$results"
for i in $(seq "$runs"); do
    bench_order "$i" "${builds[@]}"
    for mib in "${sizes[@]}"; do
        for length in "${lengths[@]}"; do
            echo "cat $mib/$length $(cat_once "$mib" "$length")" >>"$results"
            for which in "${order[@]}"; do
                echo "$which $mib/$length $(run_once "$which" "$mib" "$length")" >>"$results"
            done
        done
    done
done

# "WHO MIB drain MS gap MS": the median of a column, with the smallest and
# largest value.
summary() {
    awk -v w="$1" -v m="$2" -v col="$3" '
        $1 == w && $2 == m { v[++n] = $col }
        END {
            if (!n) { print "-"; exit }
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
            printf "%.0f (%.0f-%.0f)", v[int((n + 1) / 2)], v[1], v[n]
        }' "$results"
}
median() { summary "$@" | awk '{ print $1 }'; }
printf '\n%-12s %-7s %-20s %-8s %s\n' MiB/line build "drain ms" "x cat" "gap ms"
for mib in "${sizes[@]}"; do
    for length in "${lengths[@]}"; do
        key=$mib/$length
        printf '%-12s %-7s %-20s %-8s %s\n' "$key" cat "$(summary cat "$key" 4)" 1 -
        for which in "${builds[@]}"; do
            printf '%-12s %-7s %-20s %-8s %s\n' "$key" "$which" "$(summary "$which" "$key" 4)" \
                "$(awk -v a="$(median "$which" "$key" 4)" -v b="$(median cat "$key" 4)" 'BEGIN { printf "%.2f", a / b }')" \
                "$(summary "$which" "$key" 6)"
        done
    done
done
