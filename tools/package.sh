#!/usr/bin/env bash
# package.sh [update folder]: builds the shipped 32-bit tree and from it the installer
# build/i686/package/EbrodexSetup-<version>.exe, the zip Ebrodex-<version>.zip of the same
# program folder (build/i686/package/Ebrodex) and the administrator's guide in its Help
# folder. With an update folder, also puts the installer there with its "ebrodex.lanupdate".
# The version comes from project(VERSION) (or -DEBX_VERSION=...), the internet update
# address from EBX_UPDATE_LINK (https; empty by default):
#   EBX_UPDATE_LINK=https://updates.example/ebrodex.txt tools/package.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/install-deps.sh"
tree=$root/build/i686
"$root/tools/build.sh" i686 >/dev/null  # configures the tree when it is new
if [ -n "${EBX_UPDATE_LINK+set}" ]; then
  cmake -DEBX_UPDATE_LINK="$EBX_UPDATE_LINK" "$tree" >/dev/null
fi
cmake --build "$tree" --target ebx_package
version=$(sed -n 's/^Build=//p' "$tree/package/Ebrodex/Version" | tr -d '\r')
installer=$tree/package/EbrodexSetup-$version.exe
echo "Installer: $installer"
if [ "$(stat -c %s "$installer")" -le 1048576 ]; then
  echo "Warning: the terminal's internet road refuses an installer of 1 MiB or less" >&2
fi
echo "Zip:       $tree/package/Ebrodex-$version.zip"
echo "Guide:     $tree/package/Ebrodex/Help/Oriel.Quorum.User.Guide.RU.pdf"
if [ $# -ge 1 ]; then
  "$root/tools/make-update-folder.sh" "$installer" "$1" "$version"
fi
