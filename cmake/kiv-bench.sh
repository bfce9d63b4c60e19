# Shell pieces the benchmark scripts share; sourced by them, not run.
#
# A script sources this file, then calls bench_work once: from then on
# $work is its private folder, and on its exit the load ($stress), the
# installer ($child), the window manager ($wm) and the X server ($xvfb) it
# started are ended and the folder is removed.

# The script's own name, for its error messages.
bench_name=${0##*/}

# bench_fail MESSAGE: the message on standard error, under the script's
# name, and exit status 1.
bench_fail() {
    echo "$bench_name: $*" >&2
    exit 1
}

# bench_require_root: the installer refuses to run as anyone else.
bench_require_root() {
    [ "$(id -u)" = 0 ] || bench_fail "run as root (the installer requires it)"
}

# bench_require_built FILE...: each FILE a build makes must be there.
bench_require_built() {
    local file
    for file in "$@"; do
        [ -f "$file" ] || bench_fail "$file is missing; build first"
    done
}

# bench_install NAME:PACKAGE...: installs with apt-get the package of each
# NAME that is missing: a command, or a file when NAME is a path.
bench_install() {
    local pair name missing=
    for pair in "$@"; do
        name=${pair%%:*}
        if [ "${name#/}" != "$name" ]; then
            [ -e "$name" ] || missing="$missing ${pair#*:}"
        else
            command -v "$name" >/dev/null 2>&1 || missing="$missing ${pair#*:}"
        fi
    done
    [ -n "$missing" ] || return 0
    echo "Installing:$missing"
    # shellcheck disable=SC2086
    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
}

# bench_installers BUILD: the installer of each build by its name in the
# array installers (after: BUILD's; before: BENCH_BASELINE's, when set) and
# the names in builds, before first; each must be built.
bench_installers() {
    declare -gA installers=([after]=$1/applications/install/setup)
    builds=(after)
    if [ -n "${BENCH_BASELINE:-}" ]; then
        installers[before]=$(cd "$BENCH_BASELINE" && pwd)/applications/install/setup
        builds=(before after)
    fi
    local which
    for which in "${builds[@]}"; do bench_require_built "${installers[$which]}"; done
}

# bench_pins: the command prefixes that pin programs to the CPUs of
# BENCH_CPUS, each empty without it: pin to the whole taskset list; and,
# for BENCH_CPUS=A,B, installer_pin to CPU A and probe_pin to CPU B.
bench_pins() {
    local cpus=${BENCH_CPUS:-}
    pin=()
    installer_pin=()
    probe_pin=()
    [ -n "$cpus" ] || return 0
    pin=(taskset -c "$cpus")
    installer_pin=(taskset -c "${cpus%%,*}")
    probe_pin=(taskset -c "${cpus#*,}")
}

# bench_work PREFIX [BASE]: makes the private folder work (PREFIX.XXXXXXXX
# below BASE, default TMPDIR or /tmp) and sets the clean-up on exit. With
# BENCH_KEEP=1 the folder stays, and is named at the end.
bench_work() {
    work=$(mktemp -d "${2:-${TMPDIR:-/tmp}}/$1.XXXXXXXX")
    xvfb=
    wm=
    child=
    stress=
    trap bench_cleanup EXIT INT TERM
}

bench_cleanup() {
    [ -n "$stress" ] && kill "$stress" 2>/dev/null || true
    [ -n "$child" ] && kill "$child" 2>/dev/null || true
    [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    # They end before the folder goes: an installer that is ending still
    # writes its settings below it.
    local pid
    for pid in $stress $child $wm $xvfb; do wait "$pid" 2>/dev/null || true; done
    if [ -n "${BENCH_KEEP:-}" ]; then
        echo "$bench_name: kept $work" >&2
    else
        rm -rf "$work"
    fi
}

# bench_stop: ends the installer ($child) and waits for it.
bench_stop() {
    kill "$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
    child=
}

# bench_stress: with BENCH_STRESS=N, starts `stress-ng --cpu N`
# (unpinned) as load beside the rest of the run; the clean-up ends it.
bench_stress() {
    [ -n "${BENCH_STRESS:-}" ] || return 0
    stress-ng --cpu "$BENCH_STRESS" --timeout 0 >/dev/null 2>&1 &
    stress=$!
}

# bench_setup_xml FILE NAME TAG=TEXT...: writes FILE, the setup.xml of the
# product Bench 1.0 with the one component NAME, whose elements are the
# TAGs with their TEXTs, in that order.
bench_setup_xml() {
    local file=$1 name=$2 element
    shift 2
    {
        printf '<?xml version="1.0" encoding="utf-8"?>\n<setup>\n'
        printf '  <product>Bench</product>\n  <version>1.0</version>\n'
        printf '  <component name="%s">\n' "$name"
        for element in "$@"; do
            printf '    <%s>%s</%s>\n' "${element%%=*}" "${element#*=}" "${element%%=*}"
        done
        printf '  </component>\n</setup>\n'
    } >"$file"
}

# bench_xvfb [PREFIX...]: starts an Xvfb (through PREFIX, such as taskset)
# whose display number it writes into $work/display; sets xvfb to its
# process id and exports DISPLAY.
# shellcheck disable=SC2120
bench_xvfb() {
    local displayfile=$work/display
    # -noreset: by default the server resets when its last client leaves,
    # and the next run's connection would wait for that reset of the run
    # before.
    "$@" Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
    [ -s "$displayfile" ] || bench_fail "Xvfb did not start"
    DISPLAY=:$(cat "$displayfile")
    export DISPLAY
    unset QT_QPA_PLATFORM
}

# bench_settings: fresh settings folders for one installer run, below
# $work/settings, exported as HOME, XDG_CONFIG_HOME, XDG_CONFIG_DIRS and
# XDG_RUNTIME_DIR.
bench_settings() {
    rm -rf "$work/settings"
    mkdir -p "$work/settings/home" "$work/settings/user" "$work/settings/system"
    mkdir -m 0700 "$work/settings/runtime"
    export HOME=$work/settings/home XDG_CONFIG_HOME=$work/settings/user \
        XDG_CONFIG_DIRS=$work/settings/system XDG_RUNTIME_DIR=$work/settings/runtime
}

# bench_line FILE PATTERN PID SECONDS [COUNT]: the COUNT-th (default the
# first) line of FILE that matches PATTERN, once process PID has written
# it; empty when PID ended first or after SECONDS. tail follows the file
# through inotify, no polling; the answer comes as soon as grep has the
# line, without waiting for tail to end.
bench_line() {
    local file=$1 pattern=$2 pid=$3 seconds=$4 count=${5:-1}
    grep -m "$count" -- "$pattern" < <(timeout "$seconds" tail -n +1 -F --pid="$pid" "$file" 2>/dev/null) \
        | sed -n "${count}p" || true
}

# bench_press_next WINDOW: clicks Next, the rightmost button at the bottom
# of the installer's window.
bench_press_next() {
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove --window "$1" $((WIDTH - 58)) $((HEIGHT - 22)) click 1
}

# bench_next_until LOG PAGE STARTED: once LOG has a line with PAGE, clicks
# Next in the installer's ($child's) window, again after a second while
# LOG has no line with STARTED. Status 1 when that line has not come
# within about 30 s of waiting.
bench_next_until() {
    local log=$1 page=$2 started=$3 w
    for _ in $(seq 300); do
        grep -q -- "$started" "$log" 2>/dev/null && return 0
        w=
        if grep -q -- "$page" "$log" 2>/dev/null; then
            w=$(xdotool search --onlyvisible --pid "$child" 2>/dev/null | head -n 1 || true)
        fi
        if [ -n "$w" ]; then
            bench_press_next "$w"
            sleep 1
            continue
        fi
        sleep 0.1
    done
    return 1
}

# bench_switches: the context switches of the installer's ($child's) main
# thread so far; each one is a wake-up.
bench_switches() { awk '/ctxt_switches/ { n += $2 } END { print n + 0 }' "/proc/$child/task/$child/status"; }

# bench_order ROUND NAME...: sets the array order to the NAMEs, reversed
# in every second ROUND, so that no build always runs first.
bench_order() {
    local round=$1 i
    shift
    order=("$@")
    if [ $((round % 2)) = 0 ]; then
        order=()
        for ((i = $#; i > 0; i--)); do order+=("${!i}"); done
    fi
}

bench_now_ms() { date +%s%3N; }

# bench_stamp_ms LINE: the time stamp of a debug log line ("yyyy-MM-dd
# hh:mm:ss:zzz : ...") in milliseconds since the epoch.
bench_stamp_ms() {
    local stamp=${1%% : *}
    date -d "${stamp:0:19}.${stamp:20:3}" +%s%3N
}

# bench_median: the median of the numbers on standard input, one a line.
bench_median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# bench_ratio A B: A / B as "1.23x".
bench_ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }
