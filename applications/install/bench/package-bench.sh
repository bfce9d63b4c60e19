#!/bin/bash
# Benchmark of the installer's own cost around each package. Not a test:
# it takes a few minutes and prints a table.
#
#   applications/install/bench/package-bench.sh [BUILD]      (BUILD: build)
#
# Twenty small packages (one file each, built here by rpmbuild) are
# installed into a fresh rpm root:
# - as twenty instrpm components of one setup.xml, against twenty
#   "rpm -ivh" calls from this shell;
# - as one component naming all twenty, against one "rpm -ivh" call;
# - and, to see what starting a program costs, twenty components whose
#   tool is true (the same command lines), against twenty calls of true.
# The installer's time runs from its line "next page: StpListPage" to
# "Setup Manager: start: returning" in the debug log (which carries
# milliseconds); the shell's around its calls, whose output goes through
# a pipe, as the installer reads it. The installer's time is also split by
# its log: before the first tool starts, between tools, after the last,
# and from each tool's start to its end; and the CPU time that the
# installer and the X server used over the run (read from
# /proc/PID/task/*/schedstat as the log lines come), which depends less on
# what else the machine does. Each run has a fresh root (its database
# made beforehand, outside the times), each installer run fresh settings
# folders; the installer runs on one Xvfb, its introduction page pressed
# with xdotool. Paired runs, interleaved and in alternating order,
# BENCH_RUNS (default 11) pairs; the median counts.
#
# BENCH_BASELINE=OTHER_BUILD adds that build's installer to the same
# pairs, for a before/after comparison. Everything (packages, roots,
# settings) lies in a folder under BENCH_DIR (default TMPDIR, else /tmp):
# BENCH_DIR=/dev/shm takes the disk's syncs, and their noise on a shared
# machine, out of both sides. With BENCH_STRACE=1 it then counts, in one
# more installer run of each kind under strace -f, the processes started
# (execve), the writes to the debug log and the writes to the settings
# folders. BENCH_KEEP=1 keeps the work folder (logs, traces) and names it.
#
# On a shared machine, pin the whole run: taskset -c 6,7 package-bench.sh.
#
# Target: each installer time at most 1.05x its shell's.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../../../cmake/kiv-bench.sh
. "$(dirname "$0")/../../../cmake/kiv-bench.sh"

build=$(cd "${1:-build}" && pwd)
runs=${BENCH_RUNS:-11}
packages=20

installer=$build/applications/install/setup
bench_require_built "$installer"
bench_require_root
baseline=
if [ -n "${BENCH_BASELINE:-}" ]; then
    baseline=$(cd "$BENCH_BASELINE" && pwd)/applications/install/setup
    bench_require_built "$baseline"
fi

bench_install Xvfb:xvfb xdotool:xdotool rpmbuild:rpm strace:strace

bench_work package-bench "${BENCH_DIR:-}"

echo "Building $packages packages..." >&2
mkdir -p "$work/rpmbuild"
list=()
for i in $(seq -w 1 "$packages"); do
    name=benchpkg$i
    cat >"$work/rpmbuild/$name.spec" <<SPEC
Name: $name
Version: 1.0
Release: 1
Summary: benchmark package
License: MIT
BuildArch: noarch
AutoReqProv: no
%description
benchmark package
%install
mkdir -p %{buildroot}/opt/bench
echo $name > %{buildroot}/opt/bench/$name.txt
%files
/opt/bench/$name.txt
SPEC
    rpmbuild --quiet --define "_topdir $work/rpmbuild" --define "_dbpath $work/rpmbuild/rpmdb" \
        --define "__os_install_post %{nil}" --define "_build_id_links none" \
        -bb "$work/rpmbuild/$name.spec" >/dev/null 2>&1
    list+=("$work/rpmbuild/RPMS/noarch/$name-1.0-1.noarch.rpm")
done
root=$work/root
options="-ivh --force-debian --root $root --dbpath /var/lib/rpm"

# The installer folders: twenty components, one of twenty packages, and
# twenty components whose tool is true (the same command lines): what a
# program's start and end cost the installer, against the shell's.
folder_many=$work/many
folder_one=$work/one
folder_noop=$work/noop
mkdir -p "$folder_many" "$folder_one" "$folder_noop"
noop=$(type -P true)
{
    echo '<?xml version="1.0" encoding="utf-8"?>'
    echo '<setup><product>Bench</product><version>1.0</version>'
    for package in "${list[@]}"; do
        name=$(basename "$package" -1.0-1.noarch.rpm)
        echo "<component name=\"$name\"><handler>instrpm</handler><display_name>$name</display_name>"
        echo "<installer>rpm</installer><command_line>$options $package</command_line></component>"
    done
    echo '</setup>'
} >"$folder_many/setup.xml"
{
    echo '<?xml version="1.0" encoding="utf-8"?>'
    echo '<setup><product>Bench</product><version>1.0</version>'
    echo '<component name="all"><handler>instrpm</handler><display_name>All packages</display_name>'
    echo "<installer>rpm</installer><command_line>$options ${list[*]}</command_line></component>"
    echo '</setup>'
} >"$folder_one/setup.xml"
sed "s#<installer>rpm</installer>#<installer>$noop</installer>#" "$folder_many/setup.xml" >"$folder_noop/setup.xml"

bench_xvfb
unset QT_STYLE_OVERRIDE

# Fresh settings folders and a fresh rpm root with its database made
# (rpm's one-off cost, outside the times).
fresh() {
    bench_settings
    rm -rf "$root"
    mkdir -p "$root"
    rpm --root "$root" --dbpath /var/lib/rpm --initdb
}
installed_all() {
    [ "$(find "$root/opt/bench" -name '*.txt' 2>/dev/null | wc -l)" = "$packages" ]
}

# Milliseconds of the shell's rpm calls: one for each package (many) or
# one for all (one).
shell_run() {
    local kind=$1 t0 t1
    fresh
    t0=$(bench_now_ms)
    if [ "$kind" = many ]; then
        for package in "${list[@]}"; do
            # shellcheck disable=SC2086
            rpm $options "$package" | cat >/dev/null
        done
    elif [ "$kind" = one ]; then
        # shellcheck disable=SC2086
        rpm $options "${list[@]}" | cat >/dev/null
    else
        for package in "${list[@]}"; do
            # shellcheck disable=SC2086
            "$noop" $options "$package" | cat >/dev/null
        done
    fi
    t1=$(bench_now_ms)
    [ "$kind" = noop ] || installed_all \
        || bench_fail "the shell's rpm installed not all packages"
    echo $((t1 - t0))
}

# Milliseconds of CPU (all threads) that process PID has used.
cpu_ms() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%d", ns / 1000000 }'; }
# Once the log has a line matching PATTERN: the installer's and the X
# server's CPU milliseconds into FILE.
cpu_at() {
    bench_line "$log" "$1" "$child" 60 >/dev/null
    echo "$(cpu_ms "$child") $(cpu_ms "$xvfb")" >"$2"
}

# Runs PROGRAM in FOLDER (many or one) up to the end of its install run,
# with PREFIX (a command such as strace) before it; the log goes to LOG.
drive() {
    local program=$1 folder=$2 log=$3 w done= pid watchers=()
    shift 3
    fresh
    rm -f "$log"
    cp "$program" "$folder/setup"
    touch "$log"
    (cd "$folder" && exec "$@" ./setup -p "log=$log") >/dev/null 2>&1 &
    child=$!
    pid=$child
    # The CPU time of the installer and of the X server when the run
    # begins and when it ends, taken as the log line comes (tail follows
    # the file through inotify).
    if [ $# = 0 ]; then
        cpu_at ' : next page: StpListPage$' "$work/cpu.begin" &
        watchers+=($!)
        cpu_at ' : Setup Manager: start: returning' "$work/cpu.end" &
        watchers+=($!)
    fi
    for _ in $(seq 600); do
        if grep -q 'Setup Manager: start: returning' "$log" 2>/dev/null; then
            done=yes
            break
        fi
        w=
        if ! grep -q 'next page: StpListPage' "$log" 2>/dev/null \
            && grep -q ' : next page: stpIntroPage' "$log" 2>/dev/null; then
            # Under a prefix command, the installer is its child.
            [ $# = 0 ] || pid=$(pgrep -P "$child" | head -n 1 || true)
            w=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
        fi
        if [ -n "$w" ]; then
            # The introduction page: Next is the rightmost button at the
            # bottom; pressed again after a second while the install
            # list page has not come.
            bench_press_next "$w"
            sleep 1
            continue
        fi
        sleep 0.05
    done
    [ ${#watchers[@]} = 0 ] || wait "${watchers[@]}" 2>/dev/null || true
    # strace ends with the installer it traces.
    kill "$(pgrep -P "$child" | head -n 1)" 2>/dev/null || true
    bench_stop
    [ -n "$done" ] || bench_fail "$program did not finish its install run"
    grep -q 'Setup Manager: start: returning 1' "$log" \
        || { tail -20 "$log" >&2; bench_fail "$program's install run failed (the end of its log above)"; }
    [ "$folder" = "$folder_noop" ] || installed_all || bench_fail "$program installed not all packages"
}

# PROGRAM's install run in FOLDER, in milliseconds: the whole run; before
# the first tool's start; between one tool's end and the next one's start;
# after the last tool's end; from each tool's start to its end (the start
# itself, the tool's run, reading its output, seeing its end); the CPU
# time of the installer (all its threads) and of the X server over the
# run.
installer_run() {
    local program=$1 folder=$2 log=$work/run.log
    drive "$program" "$folder" "$log"
    awk '
        function ms(line,   d, t) {
            split(substr(line, 12, 12), t, ":")
            return ((t[1] * 60 + t[2]) * 60 + t[3]) * 1000 + t[4]
        }
        / : next page: StpListPage$/ && !begin { begin = ms($0) }
        / : instrpm: starting / { now = ms($0); if (!first) first = now; else between += now - last; started = now }
        / : @@@@ Setup succeeded for handler / { last = ms($0); tools += last - started }
        / : Setup Manager: start: returning / && !end { end = ms($0) }
        END { printf "%d %d %d %d %d ", end - begin, first - begin, between, end - last, tools }
    ' "$log"
    read -r installer0 x0 <"$work/cpu.begin"
    read -r installer1 x1 <"$work/cpu.end"
    echo $((installer1 - installer0)) $((x1 - x0))
}


kinds="many one noop"
for kind in $kinds; do
    : >"$work/$kind.shell" >"$work/$kind.installer" >"$work/$kind.baseline"
done
round() {
    local kind=$1 folder=$work/$1
    shell_run "$kind" >>"$work/$kind.shell"
    installer_run "$installer" "$folder" >>"$work/$kind.installer"
    [ -z "$baseline" ] || installer_run "$baseline" "$folder" >>"$work/$kind.baseline"
}
round_back() {
    local kind=$1 folder=$work/$1
    [ -z "$baseline" ] || installer_run "$baseline" "$folder" >>"$work/$kind.baseline"
    installer_run "$installer" "$folder" >>"$work/$kind.installer"
    shell_run "$kind" >>"$work/$kind.shell"
}
echo "$runs paired runs of each kind..." >&2
for i in $(seq "$runs"); do
    # Alternate the order so that no side always runs first.
    if [ $((i % 2)) = 1 ]; then
        round many
        round one
        round noop
    else
        round_back noop
        round_back one
        round_back many
    fi
done

# The median of column N of FILE.
column_median() { awk -v n="$2" '{ print $n }' "$1" | bench_median; }
caption() {
    case $1 in
    many) echo "one component each" ;;
    one) echo "one component of all" ;;
    *) echo "true for each, no package" ;;
    esac
}

echo
echo "| $packages packages | shell | installer | ratio |$([ -z "$baseline" ] || echo " baseline | ratio |")"
echo "|---|---|---|---|$([ -z "$baseline" ] || echo "---|---|")"
for kind in $kinds; do
    shell=$(bench_median <"$work/$kind.shell")
    inst=$(column_median "$work/$kind.installer" 1)
    row="| $(caption "$kind") | $shell ms | $inst ms | $(bench_ratio "$inst" "$shell") |"
    if [ -n "$baseline" ]; then
        base=$(column_median "$work/$kind.baseline" 1)
        row="$row $base ms | $(bench_ratio "$base" "$shell") |"
    fi
    echo "$row"
done
echo
echo "| the installer's run, medians | before the first tool | between tools | after the last | tools, start to end | installer CPU | X server CPU |"
echo "|---|---|---|---|---|---|---|"
for kind in $kinds; do
    for side in installer ${baseline:+baseline}; do
        row="| $(caption "$kind"), $side |"
        for n in 2 3 4 5 6 7; do
            row="$row $(column_median "$work/$kind.$side" "$n") ms |"
        done
        echo "$row"
    done
done

if [ "${BENCH_STRACE:-}" = 1 ]; then
    echo
    echo "| one installer run under strace -f | processes started | debug log writes | settings writes |"
    echo "|---|---|---|---|"
    for program in "$installer" ${baseline:+"$baseline"}; do
        for kind in many one; do
            trace=$work/$kind.trace
            drive "$program" "$work/$kind" "$work/traced.log" strace -f -y -qq -o "$trace" -e trace=execve,write,pwrite64
            echo "| $([ "$program" = "$installer" ] && echo installer || echo baseline), $kind | $(grep -c 'execve(' "$trace") | $(grep -c "write([0-9]*<$work/traced.log>" "$trace" || true) | $(grep -E 'write\(' "$trace" | grep -c "<$work/settings/" || true) |"
        done
    done
fi
