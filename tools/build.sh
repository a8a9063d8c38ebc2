#!/usr/bin/env bash
# build.sh <i686|x86_64> [cmake --build args]: configures (once) and builds one
# Windows build tree under build/<arch> of the checkout.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
arch=${1:-i686}
shift || true
tree=$root/build/$arch
source "$root/tools/compiler-cache.sh"
if [ ! -f "$tree/build.ninja" ]; then
  cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch.cmake" >/dev/null
fi
cmake --build "$tree" "$@"
