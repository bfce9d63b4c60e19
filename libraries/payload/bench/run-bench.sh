#!/bin/bash
# Unpack benchmark of payload-tool against tar -xf and cp -r of the same
# trees. Not a test: it writes several GiB and takes minutes.
#
#   libraries/payload/bench/run-bench.sh [PAYLOAD_TOOL]
#
# PAYLOAD_TOOL defaults to build/applications/payload-tool/payload-tool;
# use a Release build. The data goes to a folder below $BENCH_DIR (default
# $TMPDIR or /tmp), which is removed at the end. BENCH_RUNS (default 3)
# sets how often each command runs; the median time counts.
#
# Three sets: 4 files of 256 MiB; 20,000 files of 4 KiB in 200 folders;
# about 1 GiB of mixed sizes. For each, unpacking: the median seconds of
# the three commands, "tar/payload" and "cp/payload" (above 1: payload-tool
# is faster) and payload-tool's peak resident memory; packing: the median
# seconds of payload-tool pack, tar -cf and cp -r (the same copy), and the
# two ratios. Runs of the commands alternate. BENCH_CPUS (a taskset list)
# pins every command.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tool=${1:-$here/../../../build/applications/payload-tool/payload-tool}
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
runs=${BENCH_RUNS:-3}
base=${BENCH_DIR:-${TMPDIR:-/tmp}}
[ -x "$tool" ] || { echo "no payload-tool at $tool" >&2; exit 1; }

work=$(mktemp -d "$base/payload-bench.XXXXXXXX")
trap 'rm -rf "$work"' EXIT
timer=/usr/bin/time
[ -x "$timer" ] || timer=
pin=()
[ -z "${BENCH_CPUS:-}" ] || pin=(taskset -c "$BENCH_CPUS")

# fill DIR with COUNT files of SIZE bytes named PREFIXnnn
fill() {
    local dir=$1 count=$2 size=$3 prefix=$4
    mkdir -p "$dir"
    head -c $((count * size)) /dev/urandom | split -b "$size" -d -a 5 - "$dir/$prefix"
}

make_large() {
    fill "$1/big" 4 $((256 * 1024 * 1024)) part
}

make_small() {
    local i
    for i in $(seq -w 0 199); do
        fill "$1/d$i" 100 4096 f
    done
}

make_mixed() {
    fill "$1/video" 6 $((64 * 1024 * 1024)) clip
    fill "$1/lib" 100 $((4 * 1024 * 1024)) so
    local i
    for i in $(seq -w 0 19); do
        fill "$1/share/s$i" 50 $((128 * 1024)) data
        fill "$1/doc/p$i" 100 $((16 * 1024)) page
    done
    fill "$1/etc" 300 512 conf
}

# the pack options of TREE into pack_args: one group per folder, nested as
# the folders are
pack_args=()
make_pack_args() {
    local tree=$1 dir name parent
    pack_args=(--group "root:")
    while IFS= read -r dir; do
        name=${dir#./}
        parent=$(dirname "$name")
        [ "$parent" = . ] && parent=root
        pack_args+=(--group "$name:$(basename "$name"):$parent")
    done < <(cd "$tree" && find . -mindepth 1 -type d | sort)
    while IFS= read -r name; do
        name=${name#./}
        dir=$(dirname "$name")
        [ "$dir" = . ] && dir=root
        pack_args+=(--file "$name:$name:$dir")
    done < <(cd "$tree" && find . -type f | sort)
}

# pack TREE into ARCHIVE with pack_args
pack() {
    (cd "$1" && "${pin[@]}" "$tool" pack --stub "$tool" --search-path . --out "$2" "${pack_args[@]}" >/dev/null)
}

# seconds of one run of a command, with the output folder made fresh and
# written back before the clock starts
seconds() {
    local out=$1
    shift
    rm -rf "$out"
    mkdir -p "$out"
    sync
    local start end
    start=$(date +%s.%N)
    if declare -F "$1" >/dev/null; then
        "$@" # a function of this script pins its own commands
    else
        "${pin[@]}" "$@"
    fi
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }'
}

median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'
}

peak_rss_kib() {
    local archive=$1 out=$2
    rm -rf "$out"
    mkdir -p "$out"
    if [ -n "$timer" ]; then
        "$timer" -f %M -o "$work/rss" "$tool" unpack "$archive" "$out"
        cat "$work/rss"
    else
        echo "n/a"
    fi
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

packed=()
echo "Unpacking:"
printf '%-7s %7s %8s %8s %8s %9s %9s %9s\n' set files payload "tar -xf" "cp -r" tar/payl cp/payl "peak RSS"
bench_set() {
    local set=$1 maker=$2 tree=$work/$1 archive=$work/$1.payload tarball=$work/$1.tar out=$work/out
    "$maker" "$tree"
    make_pack_args "$tree"
    local files
    files=$(find "$tree" -type f | wc -l)
    local p=() t=() c=() pp=() pt=() i
    for ((i = 0; i < runs; i++)); do
        pp+=("$(seconds "$out" pack "$tree" "$archive")")
        pt+=("$(seconds "$out" tar -cf "$tarball" -C "$tree" .)")
        p+=("$(seconds "$out" "$tool" unpack "$archive" "$out")")
        t+=("$(seconds "$out" tar -xf "$tarball" -C "$out")")
        c+=("$(seconds "$out" cp -r "$tree" "$out/tree")")
    done
    if [ "$set" = small ] || [ "$set" = large ]; then
        # the unpacked tree equals the source
        rm -rf "$out" && mkdir -p "$out" && "$tool" unpack "$archive" "$out"
        diff -r "$tree" "$out" >/dev/null || { echo "unpacked tree differs from $tree" >&2; exit 1; }
    fi
    local rss
    rss=$(peak_rss_kib "$archive" "$out")
    local mp mt mc
    mp=$(median "${p[@]}")
    mt=$(median "${t[@]}")
    mc=$(median "${c[@]}")
    printf '%-7s %7d %7.2fs %7.2fs %7.2fs %8sx %8sx %9s\n' "$set" "$files" "$mp" "$mt" "$mc" \
        "$(ratio "$mt" "$mp")" "$(ratio "$mc" "$mp")" \
        "$([ "$rss" = n/a ] && echo n/a || echo "$(ratio "$rss" 1024) MiB")"
    local mpp mpt
    mpp=$(median "${pp[@]}")
    mpt=$(median "${pt[@]}")
    packed+=("$(printf '%-7s %7d %7.2fs %7.2fs %7.2fs %8sx %8sx' "$set" "$files" "$mpp" "$mpt" "$mc" \
        "$(ratio "$mpt" "$mpp")" "$(ratio "$mpp" "$mc")")")
    rm -rf "$tree" "$archive" "$tarball" "$out"
}

bench_set large make_large
bench_set small make_small
bench_set mixed make_mixed

echo "Packing:"
printf '%-7s %7s %8s %8s %8s %9s %9s\n' set files pack "tar -cf" "cp -r" tar/pack pack/cp
printf '%s\n' "${packed[@]}"
