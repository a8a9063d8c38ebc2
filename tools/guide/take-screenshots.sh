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

ctest --test-dir "$tree" -R '^(kiosk_e2e|kiosk_devices_e2e(_[0-9]+of[0-9]+)?)$' >/dev/null
for name in kiosk-idle kiosk-no-rfid kiosk-no-databases; do
  store "$tree/bin/$name.png" "" "$name.png"
done

# The guide's build needs a setup picture: a first run has a stand-in until this one is taken.
[ -f "$shots/setup.png" ] || cp "$shots/kiosk-idle.png" "$shots/setup.png"
EBX_RUN_ARGS=/setup EBX_RUN_SECONDS=15 "$root/tools/run.sh" >/dev/null
last=$(ls "$tree/screenshots"/*-setup.png | tail -1)
# The dialog on the virtual desktop's plain background: cut the background away.
store "$last" "-trim +repage" setup.png
# The demonstration's first visit presents a card of its sample database and its tester
# turns green: the rehearsal names each screenshot after the screen it shows, so the
# breath test and the passed result are the first of their kind. The not-found screen is
# kept from an earlier demonstration whose card was unknown.
EBX_RUN_SECONDS=45 "$root/tools/run.sh" >/dev/null
first() { ls "$tree/screenshots"/*-"$1".png 2>/dev/null | head -1; }
breath=$(first StateReadAlco) result=$(first StateResultGood)
[ -n "$breath" ] && store "$breath" "" kiosk-breath-test.png
[ -n "$result" ] && store "$result" "" kiosk-result-good.png
# The site page as headless Chromium draws it from three simulated terminals.
ctest --test-dir "$tree" -R '^site_page_browser$' >/dev/null
store "$tree/site-page/site-page.png" "-trim +repage" site-page.png
ls -l "$shots"
