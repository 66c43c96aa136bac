#!/usr/bin/env bash
# Runs tests of a test program as an unprivileged user (nobody) when started
# as root, who passes every permission check whatever the permissions say:
# so the tests of refused access run in CI, which runs as root. Fails unless
# every selected test ran and passed.
#
#   unprivileged.sh PROGRAM GTEST_FILTER
set -uo pipefail
program="$1"
filter="$2"
run=("$program" "--gtest_filter=$filter")
if [ "$(id -u)" -eq 0 ]; then
    run=(setpriv --reuid=65534 --regid=65534 --clear-groups -- "${run[@]}")
fi
output="$(HOME=/tmp "${run[@]}" 2>&1)"
status=$?
printf '%s\n' "$output"
[ "$status" -eq 0 ] || exit "$status"
if ! grep -q '^\[  PASSED  \] [1-9]' <<<"$output" || grep -q '^\[  SKIPPED \]' <<<"$output"; then
    echo "unprivileged.sh: not every test ran"
    exit 1
fi
