#!/usr/bin/env bash
# The whole test run: installs what is missing, builds the shipped 32-bit tree and
# the 64-bit one, runs every test of the first and the unit tests of the second, then
# tools/lint.sh (clang's warnings and clang-tidy over the product), and ends with the ten
# slowest tests of the run, so that a slow new test is seen at once.
#   EBX_TEST_JOBS  how many tests run at once (default: the number of CPUs)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/install-deps.sh"
jobs=${EBX_TEST_JOBS:-$(nproc)}
status=0
logs=()
for arch in i686 x86_64; do
  echo "== $arch: build"
  "$root/tools/build.sh" "$arch"
  echo "== $arch: test"
  log=$root/build/$arch/Testing/test-run.log
  mkdir -p "$(dirname "$log")"
  logs+=("$log")
  ctest --test-dir "$root/build/$arch" --output-on-failure -j "$jobs" --timeout 600 -O "$log" || status=1
done
echo "== lint"
"$root/tools/lint.sh" || status=1

# ctest's result lines: "  12/60 Test  #34: name ......   Passed   12.34 sec".
echo "== the ten slowest tests"
for log in "${logs[@]}"; do
  arch=$(basename "$(dirname "$(dirname "$log")")")
  sed -nE "s/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9]+\.[0-9]+) sec.*$/\2 $arch \1/p" "$log"
done | sort -rn | head -10 | awk '{ printf "%8.1f s  %-7s %s\n", $1, $2, $3 }'
exit $status
