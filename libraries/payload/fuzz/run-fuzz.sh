#!/bin/sh
# run-fuzz.sh FUZZER SEEDS SECONDS ARTIFACTS
# Runs the fuzzer on the seeds for SECONDS; new inputs go to a temporary
# folder that is removed afterwards. Fails on any crash, leak or
# sanitizer report.
fuzzer=$1
seeds=$2
seconds=$3
artifacts=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/payload-fuzz.XXXXXXXX") || exit 1
mkdir "$work/corpus" "$work/unpack" || exit 1
PAYLOAD_FUZZ_TARGET=$work/unpack "$fuzzer" "$work/corpus" "$seeds" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" -print_final_stats=1
rc=$?
rm -rf "$work"
exit $rc
