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
# 100") MiB of numbered lines of 128 bytes to its error output, one write
# a line, as rpm writes its messages; the component shows it (ui full).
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

/* errwriter [WORD...] MIB: MIB MiB of numbered lines of 128 bytes to
 * standard error, one write a line; exit status 1. */
int main(int argc, char **argv)
{
    const long lines = (argc > 1 ? atol(argv[argc - 1]) : 1) * 8192;
    char line[128];
    for (long i = 0; i < lines; ++i) {
        int n = snprintf(line, sizeof line, "error: line %ld ", i);
        memset(line + n, 'x', sizeof line - 1 - (size_t)n);
        line[sizeof line - 1] = '\n';
        if (write(2, line, sizeof line) < 0)
            return 2;
    }
    return 1;
}
EOF
gcc -O2 -o "$work/errwriter" "$work/errwriter.c"

bench_xvfb

# One run of the installer of BUILD with MIB MiB: "drain MS gap MS".
run_once() {
    local which=$1 mib=$2 folder=$work/run log=$work/run/log.txt window start end probe
    rm -rf "$folder"
    mkdir -p "$folder/bin"
    bench_settings
    cp "${build_dir[$which]}/applications/install/setup" "$work/errwriter" "$folder/bin/"
    cat >"$folder/bin/setup.xml" <<EOF
<?xml version="1.0" encoding="utf-8"?>
<setup><product>Gadget</product><version>2.0</version>
<component name="tool"><handler>instrpm</handler><display_name>Gadget package</display_name><ui>full</ui>
<installer>errwriter</installer><command_line>$mib</command_line></component>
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
    local mib=$1 start
    start=$(bench_now_ms)
    "${installer_pin[@]}" "$work/errwriter" "$mib" 2>&1 >/dev/null | "${installer_pin[@]}" cat >/dev/null || true
    echo "drain $(($(bench_now_ms) - start)) gap 0"
}

echo "Error output, $runs runs..." >&2
results=$work/results
: >"$results"
for i in $(seq "$runs"); do
    bench_order "$i" "${builds[@]}"
    for mib in "${sizes[@]}"; do
        echo "cat $mib $(cat_once "$mib")" >>"$results"
        for which in "${order[@]}"; do
            echo "$which $mib $(run_once "$which" "$mib")" >>"$results"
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
printf '\n%-5s %-7s %-20s %-8s %s\n' MiB build "drain ms" "x cat" "gap ms"
for mib in "${sizes[@]}"; do
    printf '%-5s %-7s %-20s %-8s %s\n' "$mib" cat "$(summary cat "$mib" 4)" 1 -
    for which in "${builds[@]}"; do
        printf '%-5s %-7s %-20s %-8s %s\n' "$mib" "$which" "$(summary "$which" "$mib" 4)" \
            "$(awk -v a="$(median "$which" "$mib" 4)" -v b="$(median cat "$mib" 4)" 'BEGIN { printf "%.2f", a / b }')" \
            "$(summary "$which" "$mib" 6)"
    done
done
