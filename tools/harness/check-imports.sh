#!/usr/bin/env bash
# check-imports.sh <objdump> <exe>...: fails when an exe imports a DLL that a clean
# Windows 10/11 does not have (a run-time library that static linking should have taken in).
set -euo pipefail
objdump=$1
shift
system_dlls='^(kernel32|user32|gdi32|gdiplus|advapi32|shell32|shlwapi|ole32|oleaut32|comctl32|comdlg32|uxtheme|msvcrt|ws2_32|wsock32|setupapi|wininet|version|winmm|imm32|uuid|cfgmgr32|msimg32|dwmapi|crypt32|bcrypt|ntdll|rpcrt4|strmiids|quartz|mf|mfplat|mfreadwrite|userenv|psapi)\.dll$'
status=0
for exe in "$@"; do
  [ -f "$exe" ] || { echo "missing: $exe"; status=1; continue; }
  while read -r dll; do
    if ! echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$system_dlls"; then
      echo "$(basename "$exe") imports a non-system DLL: $dll"
      status=1
    fi
  done < <("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p')
  echo "$(basename "$exe"): $("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')"
done
exit $status
