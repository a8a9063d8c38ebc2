#!/usr/bin/env bash
# check-crash-verdict.sh <folder>: runs ctest on the folder's generated test list, whose
# entries run a test exe that crashes (in its last case; after its summary) exactly the
# way every test of the tree is run, and requires ctest to report each of them failed,
# with the crash guard's line naming the exception.
set -uo pipefail
folder=${1:?folder of the generated test list}
output=$(ctest --test-dir "$folder" --output-on-failure 2>&1)
status=$?
echo "$output"
fail() { echo "FAIL: $*"; exit 1; }
[ "$status" -ne 0 ] || fail "ctest passed a test exe that crashed"
for name in crash_in_last_case crash_after_summary; do
  grep -Eq "$name [.]+\*+Failed" <<<"$output" || fail "$name is not reported failed"
done
grep -q "0% tests passed, 2 tests failed out of 2" <<<"$output" || fail "not both entries failed"
[ "$(grep -c "The test process crashed: exception 0xC0000005 at crash_probe.exe+0x" <<<"$output")" -eq 2 ] ||
  fail "the crash guard did not name the exception in both runs"
echo "both crashes reported failed"
