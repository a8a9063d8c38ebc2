#!/usr/bin/env bash
# check-name-rule.sh <wine loader> <EbrodexPublish.exe> <make-update-folder.sh>: the build
# machine's script and EbrodexPublish.exe (the terminal's own rule) accept and refuse the
# same installer names.
set -uo pipefail
wine=$1 publish=$2 script=$3
names=(
  "EbrodexSetup-1.0.1.exe" "setup-1.0.1 (x86).exe" "Установка 1.0.1.exe" "NULL.exe" "console.exe" "COM10.exe"
  "LPT10.exe" "aux1.exe" "my.con.exe" ".setup.exe" "a,b;c=d.exe" "NUL" "nul" "NUL.exe" "nul.tar.gz" "Con"
  "PRN.exe" "aux" "COM1" "com9.exe" "LPT1" "lpt9.msi" "COM0" "LPT0.exe" "NUL .exe" "conin\$" "CONOUT\$.exe"
  "COM¹.exe" "lpt³" "setup.exe." "setup.exe " "." ".." "a\\b.exe" "a/b.exe" "c:b.exe" "a\"b.exe" "a&b.exe"
  "a|b.exe" "a<b.exe" "a>b.exe" "a^b.exe" "a%b.exe" "a!b.exe" "$(printf 'a\tb.exe')"
)
status=0
for name in "${names[@]}"; do
  "$wine" "$publish" /check-name "$name" >/dev/null 2>&1
  terminal=$?
  "$script" --check-name "$name" >/dev/null 2>&1
  shell=$?
  if [ "$terminal" != "$shell" ]; then
    echo "disagree on '$name': EbrodexPublish.exe $terminal, make-update-folder.sh $shell" >&2
    status=1
  fi
done
echo "${#names[@]} names checked"
exit $status
