#!/bin/sh
# Runs one test in a private environment: fresh HOME, settings folders and
# TMPDIR, offscreen widgets. The folder is removed afterwards.
base=${TMPDIR:-/tmp}
dir=$(mktemp -d "$base/kivtest.XXXXXXXX") || exit 1
mkdir -p "$dir/home" "$dir/config" "$dir/xdg" "$dir/tmp"
HOME=$dir/home
XDG_CONFIG_HOME=$dir/config
XDG_CONFIG_DIRS=$dir/xdg
TMPDIR=$dir/tmp
QT_QPA_PLATFORM=${KIV_TEST_PLATFORM:-offscreen}
KIV_TEST_ROOT=$dir
export HOME XDG_CONFIG_HOME XDG_CONFIG_DIRS TMPDIR QT_QPA_PLATFORM KIV_TEST_ROOT
unset TEMP TMP LANGUAGE LC_ALL LC_MESSAGES VOK_PLUGINPATH
# UTF-8 locale, as on a user's workstation; tests of the language rules set
# their own.
LANG=C.UTF-8
export LANG
# Sanitizer runs: report and stop on the first fault; Qt's own allocations
# that live until exit are not leaks of ours.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1}
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS UBSAN_OPTIONS
"$@"
rc=$?
rm -rf "$dir"
exit $rc
