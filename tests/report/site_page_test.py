#!/usr/bin/env python3
"""The site page in a real browser. Three terminals of one site write their status under
computer names of their own (SiteTerminalSim.exe, the kiosk's status model and round, in
this one Wine prefix): KPP-1 is up and has just had a positive test, KPP-2 has not been
seen for ten minutes, KPP-3 has lost its card reader and holds two queued results.
EbrodexReport.exe /site makes the page; headless Chromium opens it from a file: address,
the rows are read back from the browser's DOM, and a screenshot is taken
(OUT/site-page.png) whose colours show the rows as the browser drew them.

  env WINEPREFIX=... WINELOADER=... site_page_test.py BIN_FOLDER OUT_FOLDER
"""
import datetime
import html.parser
import os
import shutil
import subprocess
import sys
import tempfile

BROWSER_FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync"]


def wine_path(path):
    return "Z:" + path.replace("/", "\\")


def run_exe(bin_folder, exe, *args):
    loader = os.environ.get("WINELOADER", "/usr/lib/wine/wine")
    result = subprocess.run([loader, os.path.join(bin_folder, exe), *args], capture_output=True, timeout=120)
    if result.returncode != 0:
        sys.exit("%s %s failed (%d): %s %s" % (exe, " ".join(args), result.returncode,
                                                result.stdout.decode(errors="replace"),
                                                result.stderr.decode(errors="replace")))
    return result.stdout.decode(errors="replace")


def browser(*args):
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        sys.exit("chromium is not on PATH (tools/install-deps.sh installs Debian's package)")
    profile = tempfile.mkdtemp(prefix="ebx-chromium-")
    flags = BROWSER_FLAGS + ["--user-data-dir=" + profile]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    try:
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        result = subprocess.run([chromium, *flags, *args], capture_output=True, timeout=120, env=env)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if result.returncode != 0:
        sys.exit("chromium failed (%d): %s" % (result.returncode, result.stderr.decode(errors="replace")))
    return result.stdout.decode("utf-8")


class Dom(html.parser.HTMLParser):
    """The rows of the DOM's tables, each as its class, data attributes and cells by class."""

    def __init__(self):
        super().__init__()
        self.tables, self.table, self.row, self.cell = {}, None, None, None
        self.scripts, self.metas, self.made = 0, [], ""
        self.in_made = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "script":
            self.scripts += 1
        elif tag == "meta":
            self.metas.append(a)
        elif tag == "table":
            self.table = self.tables.setdefault(a.get("id", ""), [])
        elif tag == "tr" and self.table is not None:
            self.row = {"class": a.get("class", ""), "computer": a.get("data-computer", ""), "cells": {}}
        elif tag == "td" and self.row is not None:
            self.cell = a.get("class", "").split()[0]
            self.row["cells"][self.cell] = ""
        elif tag == "p" and a.get("id") == "made":
            self.in_made = True

    def handle_endtag(self, tag):
        if tag == "td":
            self.cell = None
        elif tag == "tr" and self.row is not None:
            if self.row["cells"]:
                self.table.append(self.row)
            self.row = None
        elif tag == "table":
            self.table = None
        elif tag == "p":
            self.in_made = False

    def handle_data(self, data):
        if self.cell is not None:
            self.row["cells"][self.cell] += data
        if self.in_made:
            self.made += data


def check(condition, message, failures):
    if not condition:
        failures.append(message)


def main():
    bin_folder, out = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    status = os.path.join(out, "status")
    os.makedirs(status)
    for name in ("kpp1", "kpp2", "kpp3"):
        os.makedirs(os.path.join(out, name))

    sim = "SiteTerminalSim.exe"
    run_exe(bin_folder, sim, wine_path(out + "/kpp1"), wine_path(status), "KPP-1", "/databases:2/2",
            "/positive:Иванов Иван Иванович;00042")
    run_exe(bin_folder, sim, wine_path(out + "/kpp2"), wine_path(status), "KPP-2", "/age:600")
    run_exe(bin_folder, sim, wine_path(out + "/kpp3"), wine_path(status), "KPP-3", "/noreader", "/queued:2")
    page = os.path.join(out, "site.html")
    said = run_exe(bin_folder, "EbrodexReport.exe", "/site", wine_path(status), wine_path(page))

    failures = []
    check("3 terminals, 1 alerts today." in said, "report said: " + said, failures)
    text = open(page, encoding="utf-8").read()
    check("<script" not in text and "http://" not in text and "https://" not in text,
          "the page loads nothing from outside", failures)

    dom = Dom()
    dom.feed(browser("--dump-dom", "file://" + page))
    rows = {row["computer"]: row for row in dom.tables.get("terminals", [])}
    check(sorted(rows) == ["KPP-1", "KPP-2", "KPP-3"], "rows: %s" % sorted(rows), failures)
    expected = {
        "KPP-1": ("up", {"state": "Работает", "reader": "есть", "positives": "1", "tests": "1",
                         "databases": "2 из 2", "queued": "0", "warnings": ""}),
        "KPP-2": ("down", {"state": "НЕТ СВЯЗИ", "positives": "0"}),
        "KPP-3": ("warning", {"state": "Работает", "reader": "НЕТ", "queued": "2",
                              "warnings": "нет считывателя карт; результатов в очереди: 2"}),
    }
    for computer, (kind, cells) in expected.items():
        row = rows.get(computer)
        if not row:
            continue
        check(row["class"] == kind, "%s is %r, not %r" % (computer, row["class"], kind), failures)
        for name, value in cells.items():
            got = row["cells"].get(name, "<none>").strip()
            check(got == value, "%s %s: %r, not %r" % (computer, name, got, value), failures)
    check("ПОЛОЖИТЕЛЬНЫЙ" in rows.get("KPP-1", {"cells": {}})["cells"].get("lasttest", ""),
          "KPP-1's last test is positive", failures)
    alerts = dom.tables.get("alerts", [])
    check(len(alerts) == 1, "alerts: %s" % alerts, failures)
    if alerts:
        check(alerts[0]["cells"].get("employee") == "Иванов Иван Иванович", "alert: %s" % alerts[0], failures)
        check(alerts[0]["cells"].get("terminal") == "KPP-1", "alert: %s" % alerts[0], failures)
        check(alerts[0]["cells"].get("id") == "00042", "alert: %s" % alerts[0], failures)
    check(dom.scripts == 0, "no script in the DOM", failures)
    check(any(m.get("http-equiv", "").lower() == "refresh" and m.get("content") == "60" for m in dom.metas),
          "refreshes itself every minute: %s" % dom.metas, failures)
    today = datetime.date.today().strftime("%d.%m.%Y")
    check(("Страница составлена: " + today) in dom.made, "its own time: %r" % dom.made, failures)

    shot = os.path.join(out, "site-page.png")
    browser("--screenshot=" + shot, "--window-size=1600,420", "--hide-scrollbars", "file://" + page)
    histogram = subprocess.run(["/usr/bin/convert", shot, "-format", "%c", "histogram:info:-"],
                               capture_output=True, text=True).stdout.lower()
    for colour, what in (("#f8d0d0", "the down row"), ("#fff4cc", "the warning row"), ("#e31e24", "the positive")):
        check(colour in histogram, "the screenshot shows %s (%s)" % (what, colour), failures)

    for failure in failures:
        print("FAILED:", failure)
    print("page: %s\nscreenshot: %s" % (page, shot))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
