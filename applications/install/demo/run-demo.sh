#!/bin/sh
# Runs the demo installer folder that the build made (BUILD/applications/
# install/demo/folder): the installer with its payload, setup.xml, the
# licence text and the package it installs into a private root below the
# build folder.
#
# With DISPLAY set the wizard opens on that display for you to press
# through. Without one it runs under Xvfb: the script presses through every
# page with xdotool and saves a screenshot of each page (ImageMagick's
# import) in BUILD/applications/install/demo/screenshots.
#
# Usage: run-demo.sh [BUILD [INSTALLER OPTIONS...]]   (BUILD: build)
# e.g. run-demo.sh build -p LANG=de_DE runs the wizard in German.
set -eu

build=${1:-build}
[ $# -gt 0 ] && shift
demo=$(cd "$build/applications/install/demo" 2>/dev/null && pwd) || {
    echo "run-demo.sh: no demo folder in $build; build it first (make demo)" >&2
    exit 1
}
folder=$demo/folder
installer=$folder/setup
[ -x "$installer" ] || { echo "run-demo.sh: $installer is missing; build it first" >&2; exit 1; }

# A fresh private root for the package and private settings stores: the
# install record goes to $demo/settings/system, nothing of the host changes.
rm -rf "$demo/root" "$demo/settings"
mkdir -p "$demo/root" "$demo/settings/home" "$demo/settings/user" "$demo/settings/system"
mkdir -m 0700 "$demo/settings/runtime"
HOME=$demo/settings/home
XDG_CONFIG_HOME=$demo/settings/user
XDG_CONFIG_DIRS=$demo/settings/system
XDG_RUNTIME_DIR=$demo/settings/runtime
export HOME XDG_CONFIG_HOME XDG_CONFIG_DIRS XDG_RUNTIME_DIR
unset QT_QPA_PLATFORM
log=$demo/setup.log

report() {
    echo "Debug log: $log"
    if rpm -q --root "$demo/root" --dbpath /var/lib/rpm gadget >/dev/null 2>&1; then
        echo "Installed into the private root $demo/root: $(rpm -q --root "$demo/root" --dbpath /var/lib/rpm gadget)"
    else
        echo "The package is not installed in $demo/root."
    fi
    record=$XDG_CONFIG_DIRS/Brevicor/Gadget.conf
    if [ -f "$record" ]; then
        echo "Install record $record:"
        sed 's/^/    /' "$record"
    fi
}

if [ -n "${DISPLAY:-}" ]; then
    echo "Opening the demo installer on $DISPLAY."
    status=0
    (cd "$folder" && ./setup -p "log=$log" "$@") || status=$?
    report
    exit $status
fi

for tool in Xvfb xdotool import; do
    command -v $tool >/dev/null 2>&1 || { echo "run-demo.sh: $tool is needed without a display" >&2; exit 1; }
done

shots=$demo/screenshots
rm -rf "$shots"
mkdir -p "$shots"

displayfile=$demo/display
rm -f "$displayfile"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
xvfb=$!
installer_pid=
cleanup() {
    [ -n "$installer_pid" ] && kill "$installer_pid" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT INT TERM

waited=0
while [ ! -s "$displayfile" ]; do
    sleep 0.1
    waited=$((waited + 1))
    [ $waited -lt 100 ] || { echo "run-demo.sh: Xvfb did not start" >&2; exit 1; }
done
DISPLAY=:$(cat "$displayfile")
export DISPLAY
echo "Running the demo installer under Xvfb on $DISPLAY."

rm -f "$log"
(cd "$folder" && exec ./setup -p "log=$log" "$@") &
installer_pid=$!

window() {
    xdotool search --onlyvisible --pid "$installer_pid" 2>/dev/null | head -n 1
}

# Next is the rightmost button at the bottom of the window.
press_next() {
    w=$(window)
    [ -n "$w" ] || return 0
    eval "$(xdotool getwindowgeometry --shell "$w")"
    xdotool mousemove --window "$w" $((WIDTH - 58)) $((HEIGHT - 22)) click 1
}

# The name of the n-th page shown, from the log.
page_name() {
    grep ' : next page: ' "$log" | sed -n "${1}p" | sed 's/.* : next page: //'
}

pages=0
idle=0
elapsed=0
while kill -0 "$installer_pid" 2>/dev/null; do
    sleep 0.2
    elapsed=$((elapsed + 1))
    if [ $elapsed -gt 600 ]; then
        echo "run-demo.sh: the wizard did not finish within two minutes" >&2
        exit 1
    fi
    seen=$(grep -c ' : next page: ' "$log" 2>/dev/null || true)
    if [ "${seen:-0}" -gt $pages ]; then
        # Pages that moved on by themselves in the meantime (unpack,
        # install list) are named; the current one is photographed.
        while [ $((pages + 1)) -lt "$seen" ]; do
            pages=$((pages + 1))
            echo "Page $pages: $(page_name $pages) (moved on by itself)"
        done
        pages=$seen
        idle=0
        page=$(page_name $pages)
        sleep 0.6
        shot=$(printf '%s/%02d-%s.png' "$shots" "$pages" "$page")
        w=$(window)
        import -window "${w:-root}" "$shot"
        echo "Page $pages: $page ($shot)"
        case $page in
        StpUnpackPage | StpListPage)
            # These pages move on by themselves.
            ;;
        StpAgreementPage)
            xdotool key --window "$w" alt+a
            sleep 0.3
            press_next
            ;;
        *)
            press_next
            ;;
        esac
    else
        # A page that stays (a failed installation, say) waits for Next.
        idle=$((idle + 1))
        if [ $idle -ge 15 ]; then
            idle=0
            press_next
        fi
    fi
done

status=0
wait "$installer_pid" || status=$?
installer_pid=
echo "The installer ended with status $status."
report
exit $status
