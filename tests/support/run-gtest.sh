#!/usr/bin/env bash
# run-gtest.sh <command ...>: runs one GoogleTest exe (with its emulator in front) for ctest.
# It passes only when the exe ends with code 0 AND prints GoogleTest's closing
# "[  PASSED  ] n tests." line for at least one test: a process that died before its
# summary (a crash reported with code 0, an exit() in a test) fails, and so does a test
# filter that matches nothing.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  echo "run-gtest: the test exe ended with code $status" >&2
  exit 1
fi
if ! grep -aq '^\[  PASSED  \] [1-9]' "$log"; then
  echo "run-gtest: no closing \"[  PASSED  ]\" line of GoogleTest: the exe ended early or ran no test" >&2
  exit 1
fi
