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
# Four sets: 4 files of 256 MiB; 20,000 files of 4 KiB in 200 folders;
# 20,000 files of 64 bytes in 200 folders; about 1 GiB of mixed sizes.
# BENCH_SETS (default "large small tiny mixed") picks some of them. For
# each, unpacking: the median seconds of payload-tool unpack, tar -xf,
# cp -r and the floor (floor.c beside this script: the same folders and
# files made and written by the simplest C loop, nothing read), the
# ratios "tar/payload" and "cp/payload" (above 1: payload-tool is
# faster) and "payload/floor", and payload-tool's peak resident memory;
# packing: the median seconds of payload-tool pack, tar -cf and cp -r
# (the same copy), and the two ratios. Runs of the commands alternate.
# The lowest and highest of each command's runs follow its table.
# BENCH_CPUS (a taskset list) pins every command. BENCH_COMPARE names
# another payload-tool (an older build, say): its pack and unpack then
# run in the same rounds, right before or after the first tool's (by
# turns), its archives must equal the first tool's byte for byte, and a
# third table sets the two side by side.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tool=${1:-$here/../../../build/applications/payload-tool/payload-tool}
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
runs=${BENCH_RUNS:-3}
base=${BENCH_DIR:-${TMPDIR:-/tmp}}
[ -x "$tool" ] || { echo "no payload-tool at $tool" >&2; exit 1; }
compare=${BENCH_COMPARE:-}
if [ -n "$compare" ]; then
    compare=$(cd "$(dirname "$compare")" && pwd)/$(basename "$compare")
    [ -x "$compare" ] || { echo "no payload-tool at $compare" >&2; exit 1; }
fi

work=$(mktemp -d "$base/payload-bench.XXXXXXXX")
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/floor" "$here/floor.c"
sets=${BENCH_SETS:-large small tiny mixed}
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

make_tiny() {
    local i
    for i in $(seq -w 0 199); do
        fill "$1/d$i" 100 64 f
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
    # parameter expansion, not dirname and basename: one process per
    # name made this take minutes for 20,000 files
    pack_args=(--group "root:")
    while IFS= read -r dir; do
        name=${dir#./}
        parent=${name%/*}
        [ "$parent" = "$name" ] && parent=root
        pack_args+=(--group "$name:${name##*/}:$parent")
    done < <(cd "$tree" && find . -mindepth 1 -type d | sort)
    while IFS= read -r name; do
        name=${name#./}
        dir=${name%/*}
        [ "$dir" = "$name" ] && dir=root
        pack_args+=(--file "$name:$name:$dir")
    done < <(cd "$tree" && find . -type f | sort)
}

# pack TREE into ARCHIVE with the options in $work/pack.args, by TOOL; the
# stub is always the first tool, so that both tools write the same bytes.
# xargs starts the tool once with every option (-x: or not at all): bash
# takes about 0.3 s to expand 40,000 words into a command line, as long as
# packing the small set itself
pack() {
    (cd "$2" && "${pin[@]}" xargs -0 -x -s "$arg_room" "$1" pack --stub "$tool" --search-path . \
        --out "$3" <"$work/pack.args" >/dev/null)
}
arg_room=$(($(getconf ARG_MAX) - $(env | wc -c) - 4096))

# seconds of one run of a command that writes OUTPUT (a folder made
# fresh, or with --file a file), with its previous output removed and
# everything written back before the clock starts.
#
# Every command has an output of its own, removed only right before its
# next run: the memory it frees is then what that command writes into.
# Memory freed longer ago may have been handed back to the host of a
# virtual machine (free page reporting), and a command that writes into
# such memory pays for every page it touches first; with one output
# folder shared by all, the unpack, which followed the two packers and
# found nothing freed before it, always did.
seconds() {
    local out
    if [ "$1" = --file ]; then
        out=$2
        shift 2
        rm -f "$out"
    else
        out=$1
        shift
        rm -rf "$out"
        mkdir -p "$out"
    fi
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
compared=()
echo "Unpacking:"
printf '%-7s %7s %8s %8s %8s %8s %9s %9s %10s %9s\n' set files payload "tar -xf" "cp -r" floor tar/payl cp/payl payl/floor \
    "peak RSS"
spreads=()
# the lowest and highest of the given seconds
spread() {
    printf '%s\n' "$@" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }'
}
# the floor's loop makes the folders and files listed in $work/floor.list
floor_run() {
    "${pin[@]}" "$work/floor" "$1" <"$work/floor.list"
}
bench_set() {
    local set=$1 maker=$2 tree=$work/$1 archive=$work/$1.payload tarball=$work/$1.tar
    local unpacked=$work/out-unpack untarred=$work/out-tar copied=$work/out-cp floored=$work/out-floor
    local compared_archive=$work/$1.compared unpacked_compared=$work/out-unpack-compared
    "$maker" "$tree"
    make_pack_args "$tree"
    printf '%s\0' "${pack_args[@]}" >"$work/pack.args"
    local files
    files=$(find "$tree" -type f | wc -l)
    (cd "$tree" && find . -mindepth 1 -type d | sort | sed 's|^\./|d |' && find . -type f -printf 'f %s %P\n' | sort -k 3) \
        >"$work/floor.list"
    local p=() t=() c=() f=() pp=() pt=() bp=() bu=() i
    for ((i = 0; i < runs; i++)); do
        # pack and tar -cf write a new file each time, as cp -r writes a
        # new tree: on ext4 a file replaced by rename (pack) or emptied by
        # open (tar) has the new one written out at once, which cp -r
        # never pays
        if [ -n "$compare" ] && ((i % 2)); then
            bp+=("$(seconds --file "$compared_archive" pack "$compare" "$tree" "$compared_archive")")
        fi
        pp+=("$(seconds --file "$archive" pack "$tool" "$tree" "$archive")")
        if [ -n "$compare" ] && ! ((i % 2)); then
            bp+=("$(seconds --file "$compared_archive" pack "$compare" "$tree" "$compared_archive")")
        fi
        if [ -n "$compare" ]; then
            cmp -s "$archive" "$compared_archive" \
                || { echo "$compare packs $set into other bytes" >&2; exit 1; }
        fi
        pt+=("$(seconds --file "$tarball" tar -cf "$tarball" -C "$tree" .)")
        if [ -n "$compare" ] && ((i % 2)); then
            bu+=("$(seconds "$unpacked_compared" "$compare" unpack "$archive" "$unpacked_compared")")
        fi
        p+=("$(seconds "$unpacked" "$tool" unpack "$archive" "$unpacked")")
        if [ -n "$compare" ] && ! ((i % 2)); then
            bu+=("$(seconds "$unpacked_compared" "$compare" unpack "$archive" "$unpacked_compared")")
        fi
        t+=("$(seconds "$untarred" tar -xf "$tarball" -C "$untarred")")
        c+=("$(seconds "$copied" cp -r "$tree" "$copied/tree")")
        f+=("$(seconds "$floored" floor_run "$floored")")
    done
    if [ "$set" != mixed ]; then
        # the unpacked tree equals the source
        diff -r "$tree" "$unpacked" >/dev/null || { echo "unpacked tree differs from $tree" >&2; exit 1; }
    fi
    rm -rf "$untarred" "$copied" "$floored" "$unpacked_compared" "$compared_archive" "$tarball"
    local rss
    rm -rf "$unpacked" && mkdir -p "$unpacked"
    rss=$(peak_rss_kib "$archive" "$unpacked")
    local mp mt mc mf
    mp=$(median "${p[@]}")
    mt=$(median "${t[@]}")
    mc=$(median "${c[@]}")
    mf=$(median "${f[@]}")
    printf '%-7s %7d %7.2fs %7.2fs %7.2fs %7.2fs %8sx %8sx %9sx %9s\n' "$set" "$files" "$mp" "$mt" "$mc" "$mf" \
        "$(ratio "$mt" "$mp")" "$(ratio "$mc" "$mp")" "$(ratio "$mp" "$mf")" \
        "$([ "$rss" = n/a ] && echo n/a || echo "$(ratio "$rss" 1024) MiB")"
    spreads+=("$(printf '%-7s unpack %s, tar -xf %s, cp -r %s, floor %s; pack %s, tar -cf %s' "$set" \
        "$(spread "${p[@]}")" "$(spread "${t[@]}")" "$(spread "${c[@]}")" "$(spread "${f[@]}")" \
        "$(spread "${pp[@]}")" "$(spread "${pt[@]}")")")
    local mpp mpt
    mpp=$(median "${pp[@]}")
    mpt=$(median "${pt[@]}")
    packed+=("$(printf '%-7s %7d %7.2fs %7.2fs %7.2fs %8sx %8sx' "$set" "$files" "$mpp" "$mpt" "$mc" \
        "$(ratio "$mpt" "$mpp")" "$(ratio "$mpp" "$mc")")")
    if [ -n "$compare" ]; then
        local mbp mbu
        mbp=$(median "${bp[@]}")
        mbu=$(median "${bu[@]}")
        compared+=("$(printf '%-7s %7d %7.2fs %7.2fs %8sx %7.2fs %7.2fs %8sx' "$set" "$files" \
            "$mbp" "$mpp" "$(ratio "$mbp" "$mpp")" "$mbu" "$mp" "$(ratio "$mbu" "$mp")")")
    fi
    rm -rf "$tree" "$archive" "$unpacked"
}

for set in $sets; do
    bench_set "$set" "make_$set"
done

echo "Packing:"
printf '%-7s %7s %8s %8s %8s %9s %9s\n' set files pack "tar -cf" "cp -r" tar/pack pack/cp
printf '%s\n' "${packed[@]}"
if [ -n "$compare" ]; then
    echo "Before ($compare) and after ($tool), same rounds:"
    printf '%-7s %7s %8s %8s %9s %8s %8s %9s\n' set files "pack bef" "pack aft" bef/aft \
        "unp bef" "unp aft" bef/aft
    printf '%s\n' "${compared[@]}"
fi
echo "Lowest and highest seconds:"
printf '%s\n' "${spreads[@]}"
