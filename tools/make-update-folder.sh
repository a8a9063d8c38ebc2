#!/usr/bin/env bash
# make-update-folder.sh <installer> <update folder> [version]
# Puts the installer into the network update folder that terminals check at start and
# writes its description "ebrodex.lanupdate": a profile file, UTF-16LE with its FF FE
# marker (a text editor's default UTF-8 is not one), keys "version", "filename" and "md5".
# The version defaults to the one in the installer's name (EbrodexSetup-<version>.exe).
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 <installer> <update folder> [version]" >&2
  exit 2
fi
installer=$1
folder=$2
name=$(basename "$installer")
version=${3:-}
if [ -z "$version" ]; then
  version=$(printf '%s' "$name" | sed -n 's/^EbrodexSetup-\([0-9][0-9.]*[0-9]\)\.exe$/\1/p')
fi
if ! printf '%s' "$version" | grep -Eqx '[0-9]+(\.[0-9]+){0,2}'; then
  echo "$0: no version given and none in the name $name" >&2
  exit 2
fi
# The name goes into the terminal's installer script: a plain file name only.
if ! printf '%s' "$name" | grep -Eqx '[A-Za-z0-9._() -]+'; then
  echo "$0: the installer's name may hold only letters, digits, spaces and . _ ( ) -: $name" >&2
  exit 2
fi
mkdir -p "$folder"
if [ ! "$(realpath "$installer")" = "$(realpath -m "$folder/$name")" ]; then
  cp -f "$installer" "$folder/$name.part"
  mv -f "$folder/$name.part" "$folder/$name"
fi
md5=$(md5sum "$folder/$name" | cut -d' ' -f1)
text=$(printf 'version=%s\r\nfilename=%s\r\nmd5=%s\r\n' "$version" "$name" "$md5")
# Written aside and renamed, so a terminal starting meanwhile reads the old or the new one.
{ printf '\xff\xfe'; printf '%s\r\n' "${text%$'\r'}" | iconv -f UTF-8 -t UTF-16LE; } >"$folder/ebrodex.lanupdate.part"
mv -f "$folder/ebrodex.lanupdate.part" "$folder/ebrodex.lanupdate"
echo "$folder/ebrodex.lanupdate: version=$version filename=$name md5=$md5"
