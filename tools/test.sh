#!/usr/bin/env bash
# The whole test run: installs what is missing, builds the shipped 32-bit tree and
# the 64-bit one, runs every test of the first and the unit tests of the second, then
# tools/lint.sh (clang's warnings and clang-tidy over the product).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/install-deps.sh"
jobs=$(nproc)
status=0
for arch in i686 x86_64; do
  echo "== $arch: build"
  "$root/tools/build.sh" "$arch"
  echo "== $arch: test"
  ctest --test-dir "$root/build/$arch" --output-on-failure -j "$jobs" --timeout 600 || status=1
done
echo "== lint"
"$root/tools/lint.sh" || status=1
exit $status
