#!/usr/bin/env bash
# Installs from Debian's packages what building and testing need, when it is missing.
set -euo pipefail
packages=(
  cmake ninja-build git ccache
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-i686-dev mingw-w64-x86-64-dev
  libz-mingw-w64-dev googletest
  clang clang-tidy clang-format
  wine64 wine32:i386 xvfb x11-apps imagemagick fonts-liberation
  socat python3 procps chromium
  nsis python3-reportlab fonts-dejavu-core poppler-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then $sudo dpkg --add-architecture i386; fi
$sudo apt-get update -q
$sudo apt-get install -y -q "${missing[@]}"
