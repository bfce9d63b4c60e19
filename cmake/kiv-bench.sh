# Shell pieces the benchmark scripts share; sourced by them, not run.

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

# bench_xvfb SCRIPT WORK [PREFIX...]: starts an Xvfb (through PREFIX, such
# as taskset) whose display number it writes into WORK/display; sets xvfb
# to its process id and exports DISPLAY. SCRIPT names the caller in the
# error when the server does not come.
bench_xvfb() {
    local script=$1 displayfile=$2/display
    shift 2
    # -noreset: by default the server resets when its last client leaves,
    # and the next run's connection would wait for that reset of the run
    # before.
    "$@" Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
    [ -s "$displayfile" ] || { echo "$script: Xvfb did not start" >&2; exit 1; }
    DISPLAY=:$(cat "$displayfile")
    export DISPLAY
    unset QT_QPA_PLATFORM
}
