#!/usr/bin/env bash
# The whole test run: installs what is missing, builds the shipped 32-bit tree and
# the 64-bit one, runs every test of the first and the unit tests of the second, and
# tools/lint.sh (clang's warnings and clang-tidy over the product); ends with each tree's
# test report and the ten slowest tests of the run, so that a slow new test is seen at once.
#
# The parts overlap: once the 32-bit tree is built its tests start, and the 64-bit build,
# its tests and the lint follow beside them. A test under Wine spends most of its time
# waiting (a program starting, a screen's seconds, a device's reply), so the CPU-bound parts
# (the second build, clang and clang-tidy) run niced and take what the tests leave over
# without slowing their waits.
#   EBX_TEST_JOBS  how many tests of a tree run at once (default: the number of CPUs, at least 4)
set -euo pipefail
set -m  # each tree's ctest in a process group of its own, which an early end can stop whole
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/install-deps.sh"
cpus=$(nproc)
jobs=${EBX_TEST_JOBS:-$((cpus > 4 ? cpus : 4))}
started=$(date +%s)
status=0

log_of() { echo "$root/build/$1/Testing/test-run.log"; }
elapsed() { echo "$(($(date +%s) - started)) s"; }

# start_tests <arch>: that tree's ctest in the background; its whole report goes to the log.
# Should the run end early (Ctrl-C, a failed step), the tests still running are stopped with it.
declare -A testing
stop_tests() {
  local pid
  for pid in "${testing[@]}"; do kill -INT -- "-$pid" 2>/dev/null || true; done
}
trap stop_tests EXIT
start_tests() {
  local log
  log=$(log_of "$1")
  mkdir -p "$(dirname "$log")"
  echo "== $1: tests started ($(elapsed)), $jobs at once"
  ctest --test-dir "$root/build/$1" --output-on-failure -j "$jobs" --timeout 600 -O "$log" >/dev/null 2>&1 &
  testing[$1]=$!
}

built=()
echo "== i686: build"
if "$root/tools/build.sh" i686; then start_tests i686; built+=(i686); else status=1; fi
echo "== x86_64: build ($(elapsed))"
if nice -n 10 "$root/tools/build.sh" x86_64; then start_tests x86_64; built+=(x86_64); else status=1; fi
echo "== lint ($(elapsed))"
nice -n 10 "$root/tools/lint.sh" || status=1

for arch in "${built[@]}"; do
  wait "${testing[$arch]}" || status=1
  unset "testing[$arch]"
  echo "== $arch: test report (all done at $(elapsed))"
  cat "$(log_of "$arch")"
done

# ctest's result lines: "  12/60 Test  #34: name ......   Passed   12.34 sec".
echo "== the ten slowest tests"
for arch in "${built[@]}"; do
  sed -nE "s/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9]+\.[0-9]+) sec.*$/\2 $arch \1/p" "$(log_of "$arch")"
done | sort -rn | head -10 | awk '{ printf "%8.1f s  %-7s %s\n", $1, $2, $3 }'
echo "== $([ "$status" -eq 0 ] && echo passed || echo FAILED) in $(elapsed)"
exit $status
