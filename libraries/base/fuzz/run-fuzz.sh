#!/bin/sh
# run-fuzz.sh FUZZER SEEDS SECONDS ARTIFACTS
# Runs the fuzzer on the seeds for SECONDS in a private HOME and settings
# folders; new inputs go to a temporary folder that is removed afterwards.
# Fails on any crash, leak, time-out or sanitizer report.
fuzzer=$1
seeds=$2
seconds=$3
artifacts=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/kiv-fuzz.XXXXXXXX") || exit 1
mkdir "$work/corpus" "$work/home" "$work/config" "$work/xdg" || exit 1
HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CONFIG_DIRS=$work/xdg \
    "$fuzzer" "$work/corpus" "$seeds" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    -artifact_prefix="$artifacts/" -print_final_stats=1
rc=$?
rm -rf "$work"
exit $rc
