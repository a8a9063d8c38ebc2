#!/usr/bin/env bash
# make-update-folder.sh <installer> <update folder> [version]
# The build machine's way (EbrodexPublish.exe is the administrator's on Windows): puts the
# installer into the network update folder that terminals check at start and writes its
# description "ebrodex.lanupdate": a profile file, UTF-16LE with its FF FE
# marker (a text editor's default UTF-8 is not one), keys "version", "filename" and "md5".
# The version defaults to the one in the installer's name (EbrodexSetup-<version>.exe).
# make-update-folder.sh --check-name <file name> says whether terminals accept the name
# (exit 0) or refuse it (exit 2). It is the same rule as the terminal's and
# EbrodexPublish.exe's, which administrators use on Windows; a test checks that they agree.
set -euo pipefail

# A plain file name that names a file (not a device such as NUL or COM1, with any
# extension), has none of \ / : " & | < > ^ % ! or control characters, and does not end in a
# dot or a space (Windows drops those, so the terminal would run another file).
name_is_plain() {
  local name=$1 stem
  [ -n "$name" ] || return 1
  case "$name" in
    *[\\/:\"\&\|\<\>^%!]* | *[[:cntrl:]]* | *. | *' ') return 1 ;;
  esac
  stem=${name%%.*}
  while [ "${stem% }" != "$stem" ]; do stem=${stem% }; done
  stem=$(printf '%s' "$stem" | tr '[:lower:]' '[:upper:]')
  case "$stem" in
    CON | PRN | AUX | NUL | 'CONIN$' | 'CONOUT$' | COM[0-9] | LPT[0-9] | COM¹ | COM² | COM³ | LPT¹ | LPT² | LPT³) return 1 ;;
  esac
  return 0
}

if [ $# -eq 2 ] && [ "$1" = "--check-name" ]; then
  if name_is_plain "$2"; then echo accepted; exit 0; else echo refused; exit 2; fi
fi
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 <installer> <update folder> [version]" >&2
  echo "       $0 --check-name <file name>" >&2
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
if ! name_is_plain "$name"; then
  echo "$0: terminals refuse this file name (a device name, a trailing dot or space, or one of \\ / : \" & | < > ^ % !): $name" >&2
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
