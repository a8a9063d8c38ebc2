#!/usr/bin/env bash
# take-screenshots.sh: takes the guide's screenshots from the running program under Wine
# (the built i686 tree) and stores them, scaled down, in tools/guide/shots. The kiosk
# screens come from the end-to-end tests that run the kiosk with simulated devices, the
# setup dialog from the demonstration run in setup mode, the site page from its browser test. Run it by hand after a change of
# the screens; the build only reads the stored pictures.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tree=$root/build/i686
shots=$root/tools/guide/shots
"$root/tools/build.sh" i686 >/dev/null || true  # the guide itself waits for these pictures
mkdir -p "$shots"
store() { /usr/bin/convert "$1" ${2:-} -resize '1000x1000>' -strip "png:$shots/$3"; }

ctest --test-dir "$tree" -R '^(kiosk_e2e|kiosk_devices_e2e)$' >/dev/null
for name in kiosk-idle kiosk-no-rfid kiosk-no-databases; do
  store "$tree/bin/$name.png" "" "$name.png"
done

# run.sh builds the tree, guide included: a first run needs a stand-in setup picture.
[ -f "$shots/setup.png" ] || cp "$shots/kiosk-idle.png" "$shots/setup.png"
EBX_RUN_ARGS=/setup EBX_RUN_SECONDS=15 "$root/tools/run.sh" >/dev/null
last=$(ls "$tree/screenshots"/shot-*.png | tail -1)
# The dialog on the virtual desktop's plain background: cut the background away.
store "$last" "-trim +repage" setup.png
# The demonstration presents a card of its sample database and its tester turns green: the
# breath test (a light message band at the bottom, the picture above it dark) and the
# result (a light screen right of the employee panel). The not-found screen is kept from
# an earlier demonstration whose card was unknown.
EBX_RUN_SECONDS=45 "$root/tools/run.sh" >/dev/null
red() { /usr/bin/convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | sed -n 's/.*(\([0-9]*\),.*/\1/p'; }
breath="" result=""
for shot in "$tree/screenshots"/shot-*.png; do
  if [ -z "$breath" ] && [ "$(red "$shot" 960 1040)" -gt 200 ] && [ "$(red "$shot" 1500 200)" -lt 150 ]; then
    breath=$shot
  elif [ -z "$result" ] && [ "$(red "$shot" 1500 200)" -gt 200 ]; then
    result=$shot
  fi
done
[ -n "$breath" ] && store "$breath" "" kiosk-breath-test.png
[ -n "$result" ] && store "$result" "" kiosk-result-good.png
# The site page as headless Chromium draws it from three simulated terminals.
ctest --test-dir "$tree" -R '^site_page_browser$' >/dev/null
store "$tree/site-page/site-page.png" "-trim +repage" site-page.png
ls -l "$shots"
