#!/bin/sh
# Runs an installer folder: the demo folder that the build made
# (BUILD/applications/install/demo/folder: the installer with its payload,
# setup.xml, the licence text and the package it installs into a private
# root below the build folder), or any installer folder of your own (a
# folder that holds the installer program "setup" and what it installs).
#
# With DISPLAY set the wizard opens on that display for you to press
# through. Without one it runs under Xvfb: the script presses through every
# page with xdotool and saves a screenshot of each page (ImageMagick's
# import) in OUT/screenshots. A page that moves on by itself (unpack,
# install list) has one only when it was still shown after the picture.
# While an installer program with a screen of its own (ui "full") has the
# wizard hidden, the picture waits until the window shows again.
#
# Usage: run-demo.sh [BUILD | FOLDER] [INSTALLER OPTIONS...]   (default: build)
# e.g. run-demo.sh build -p LANG=de_DE runs the demo wizard in German;
#      run-demo.sh path/to/folder -p LANG=de_DE runs the installer in that folder.
#
# OUT is BUILD/applications/install/demo for the demo; for another folder it
# is $RUN_DEMO_OUT, or a new folder below $TMPDIR (default /tmp). It holds the
# debug log (setup.log), the screenshots and private settings stores
# (settings/): the installer's per-user settings and the install record go
# there, nothing of the host's settings changes. What the installer itself
# does (rpm, copies) is up to its setup.xml.
# ACCEPT_KEY (default alt+a) is the key that ticks the licence's accept box.
# The exit status is the installer's.
set -eu

target=${1:-build}
[ $# -gt 0 ] && shift
if [ -f "$target/setup" ] && [ -x "$target/setup" ]; then
    demo=
    folder=$(cd "$target" && pwd)
    out=${RUN_DEMO_OUT:-$(mktemp -d "${TMPDIR:-/tmp}/run-installer.XXXXXX")}
    mkdir -p "$out"
    out=$(cd "$out" && pwd)
else
    demo=$(cd "$target/applications/install/demo" 2>/dev/null && pwd) || {
        echo "run-demo.sh: $target is neither an installer folder (with an executable setup) nor a build folder with the demo; build it first (make demo)" >&2
        exit 1
    }
    folder=$demo/folder
    out=$demo
    [ -x "$folder/setup" ] || { echo "run-demo.sh: $folder/setup is missing; build it first" >&2; exit 1; }
    # A fresh private root for the demo's package.
    rm -rf "$demo/root"
    mkdir -p "$demo/root"
fi
accept_key=${ACCEPT_KEY:-alt+a}

# Private settings stores: the install record goes to $out/settings/system.
rm -rf "$out/settings"
mkdir -p "$out/settings/home" "$out/settings/user" "$out/settings/system"
mkdir -m 0700 "$out/settings/runtime"
HOME=$out/settings/home
XDG_CONFIG_HOME=$out/settings/user
XDG_CONFIG_DIRS=$out/settings/system
XDG_RUNTIME_DIR=$out/settings/runtime
export HOME XDG_CONFIG_HOME XDG_CONFIG_DIRS XDG_RUNTIME_DIR
unset QT_QPA_PLATFORM
log=$out/setup.log

report() {
    echo "Debug log: $log"
    if [ -n "$demo" ]; then
        if rpm -q --root "$demo/root" --dbpath /var/lib/rpm gadget >/dev/null 2>&1; then
            echo "Installed into the private root $demo/root: $(rpm -q --root "$demo/root" --dbpath /var/lib/rpm gadget)"
        else
            echo "The package is not installed in $demo/root."
        fi
    fi
    for record in "$XDG_CONFIG_DIRS"/*/*.conf; do
        [ -f "$record" ] || continue
        echo "Install record $record:"
        sed 's/^/    /' "$record"
    done
}

if [ -n "${DISPLAY:-}" ]; then
    echo "Opening the installer $folder/setup on $DISPLAY."
    status=0
    (cd "$folder" && ./setup -p "log=$log" "$@") || status=$?
    report
    exit $status
fi

for tool in Xvfb xdotool import; do
    command -v $tool >/dev/null 2>&1 || { echo "run-demo.sh: $tool is needed without a display" >&2; exit 1; }
done

shots=$out/screenshots
rm -rf "$shots"
mkdir -p "$shots"

displayfile=$out/display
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
echo "Running the installer $folder/setup under Xvfb on $DISPLAY."

rm -f "$log"
(cd "$folder" && exec ./setup -p "log=$log" "$@") &
installer_pid=$!

window() {
    xdotool search --onlyvisible --pid "$installer_pid" 2>/dev/null | head -n 1
}

# The window once it is shown; empty when the installer ends or the
# deadline passes first. An installer program with a screen of its own
# (ui "full") has the wizard hidden while it runs.
shown_window() {
    while kill -0 "$installer_pid" 2>/dev/null && [ "$(date +%s)" -le $deadline ]; do
        w=$(window)
        if [ -n "$w" ]; then
            echo "$w"
            return 0
        fi
        sleep 0.05
    done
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

# The log is read every 50 ms, so that a page that moves on by itself
# within half a second is seen in time for its picture.
pages=0
idle=0
deadline=$(($(date +%s) + 120))
while kill -0 "$installer_pid" 2>/dev/null; do
    sleep 0.05
    if [ "$(date +%s)" -gt $deadline ]; then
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
        # A page that moves on by itself is taken soon, before it goes.
        case $page in
        StpUnpackPage | StpListPage) sleep 0.1 ;;
        *) sleep 0.6 ;;
        esac
        shot=$(printf '%s/%02d-%s.png' "$shots" "$pages" "$page")
        w=$(window)
        if [ -z "$w" ]; then
            echo "Page $pages: $page (the window is hidden: its picture waits until it shows)"
            w=$(shown_window)
        fi
        # The picture is taken of the shown window only. The log names each
        # page before it shows: when the next one is named by now, the
        # picture may show that one, and is dropped; so is one taken while
        # the window went.
        if [ -n "$w" ]; then
            import -window "$w" "$shot" 2>/dev/null || rm -f "$shot"
        fi
        if [ -z "$w" ] || [ "$(grep -c ' : next page: ' "$log")" -gt "$seen" ]; then
            rm -f "$shot"
            echo "Page $pages: $page (moved on before its picture)"
        elif [ ! -f "$shot" ] || [ -z "$(window)" ]; then
            rm -f "$shot"
            echo "Page $pages: $page (hidden while its picture was taken)"
        else
            echo "Page $pages: $page ($shot)"
        fi
        case $page in
        StpUnpackPage | StpListPage)
            # These pages move on by themselves.
            ;;
        StpAgreementPage)
            xdotool key --window "$w" "$accept_key"
            sleep 0.3
            press_next
            ;;
        *)
            press_next
            ;;
        esac
    else
        # A page that stays (a failed installation, say) waits three
        # seconds for Next.
        idle=$((idle + 1))
        if [ $idle -ge 60 ]; then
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
