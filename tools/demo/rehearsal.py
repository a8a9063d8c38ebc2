#!/usr/bin/env python3
"""The demonstration's rehearsal: scripted visits to a running kiosk.

Reads the visits file (see tools/demo/visits.txt), and for each visit, once the kiosk is
idle again: presents the card on the simulated reader, lets the simulated tester show
the visit's lamp a few seconds into the breath test, and saves a screenshot of every
screen the visit reaches, named after the visit and the screen. The kiosk's own work log
says which screen it shows. At the end (time up, the kiosk gone, or Ctrl-C) it prints a
summary: visits, verdicts, the photos and the changed "patient.profile" files, the log.

    rehearsal.py --visits FILE --feed FILE --tester-state DIR --tester COM5
                 --log FILE --shots DIR --display :N --database DIR
                 [--seconds N | --cycles N] [--kiosk-pid PID]

--cycles N runs the visits N times over; --seconds N cycles until N seconds have passed;
with neither (or 0) it cycles until the kiosk ends or Ctrl-C.
"""

import argparse
import os
import re
import signal
import socket
import subprocess
import sys
import time

IDLE_TIMEOUT_S = 90
VISIT_TIMEOUT_S = 60
POLL_S = 0.2
SETTLE_S = 0.7
IDLE_SETTLE_S = 1.0
MODE_PREFIX = "SetActiveMode: "
STATE_PREFIX = "SetActiveState: "
STAMPED_FILE = re.compile(r"^[0-9]{14}\.")  # a test's files are named by its stamp
VERDICT_LINES = ("RESULT = ADMITTED", "RESULT = NOT ADMITTED", "Card ID not found",
                 "Test data queued for a later save.")


class Stop(Exception):
    pass


def read_visits(path):
    visits = []
    with open(path, encoding="utf-8") as file:
        for number, line in enumerate(file, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = [part.strip() for part in line.split("|")]
            if len(parts) != 4 or parts[2] not in ("green", "red", "none"):
                sys.exit("%s:%d: expected 'name | reader line | green|red|none | seconds'" % (path, number))
            visits.append({"name": parts[0], "card": parts[1], "lamp": parts[2], "after": float(parts[3] or 0)})
    if not visits:
        sys.exit("%s: no visits" % path)
    return visits


class WorkLog:
    """Follows the kiosk's UTF-16 work log: the current mode and state, and new lines."""

    def __init__(self, path):
        self.path = path
        self.offset = 0  # a new log: the demonstration starts it afresh
        self.mode = self.state = None
        self.lines = []

    def size(self):
        try:
            return os.path.getsize(self.path)
        except OSError:
            return 0

    def poll(self):
        new = []
        try:
            with open(self.path, "rb") as file:
                file.seek(self.offset)
                data = file.read()
        except OSError:
            return new
        end = data.rfind(b"\r\x00\n\x00")
        if end < 0:
            return new
        chunk = data[: end + 4]
        self.offset += len(chunk)
        for line in chunk.decode("utf-16-le", "replace").split("\r\n"):
            message = line.split(":\t", 1)[1] if ":\t" in line else line
            if message.startswith(MODE_PREFIX):
                self.mode = message[len(MODE_PREFIX):]
            elif message.startswith(STATE_PREFIX):
                self.state = message[len(STATE_PREFIX):]
            if message:
                new.append(message)
        self.lines += new
        return new

    def idle(self):
        return self.mode == "ModeIdle" and self.state == "StateIdle"


class Tester:
    def __init__(self, state_dir, name):
        with open(os.path.join(state_dir, "control-port")) as file:
            self.port = int(file.read().strip())
        self.name = name

    def lamp(self, colour):
        with socket.create_connection(("127.0.0.1", self.port), timeout=5) as conn:
            conn.sendall(("%s lamp %s\n" % (self.name, colour)).encode())
            conn.recv(100)


class Rehearsal:
    def __init__(self, args):
        self.args = args
        self.visits = read_visits(args.visits)
        self.log = WorkLog(args.log)
        self.tester = Tester(args.tester_state, args.tester)
        self.results = []
        self.shots = 0
        self.started = time.time()

    def alive(self):
        if self.args.seconds > 0 and time.time() - self.started >= self.args.seconds:
            raise Stop()
        if self.args.kiosk_pid:
            try:
                os.kill(self.args.kiosk_pid, 0)
            except OSError:
                raise Stop()

    def wait_for_idle(self, label):
        """Until the idle screen, with a screenshot of every other screen met meanwhile."""
        deadline = time.time() + IDLE_TIMEOUT_S
        shown = None
        while time.time() < deadline:
            self.alive()
            self.log.poll()
            if self.log.idle():
                # Idle for a moment, not just passing through (start-up checks the
                # devices after its first idle state).
                time.sleep(IDLE_SETTLE_S)
                self.log.poll()
                if self.log.idle():
                    return True
            if self.log.state and self.log.state != shown:
                shown = self.log.state
                time.sleep(SETTLE_S)
                self.screenshot(label, shown)
            time.sleep(POLL_S)
        return False

    def screenshot(self, label, screen):
        self.shots += 1
        name = "%02d-%s-%s.png" % (self.shots, label, screen)
        path = os.path.join(self.args.shots, name)
        shot = subprocess.run(["xwd", "-root", "-silent", "-display", self.args.display],
                              capture_output=True, check=False)
        if shot.returncode == 0:
            subprocess.run(["/usr/bin/convert", "xwd:-", "png:" + path], input=shot.stdout,
                           capture_output=True, check=False)

    def last_screenshot(self):
        """The screen the kiosk shows as the rehearsal stops, if it still runs."""
        try:
            if self.args.kiosk_pid:
                os.kill(self.args.kiosk_pid, 0)
        except OSError:
            return
        self.log.poll()
        self.screenshot("end", self.log.state or "starting")

    @staticmethod
    def verdict_of(screens, messages):
        """What the visit ended in, from the kiosk's own log lines."""
        found = [m for m in messages if m in VERDICT_LINES]
        if "StateUserBlocked" in screens:
            found.insert(0, "blocked: tested within the block period")
        if "StateUserNoAlco" in screens:
            found.insert(0, "no breath in 15 s")
        if "StateNoConnection" in screens and not found:
            found.append("no database connection")
        return "; ".join(found) or "?"

    def run_visit(self, number, visit):
        label = "%d-%s" % (number, visit["name"])
        if not self.wait_for_idle("start" if number == 1 else "%d-before" % number):
            print("  the kiosk did not come back to its idle screen; stopping")
            raise Stop()
        self.screenshot(label, "StateIdle")
        self.tester.lamp("none")
        with open(self.args.feed, "ab") as feed:
            feed.write((visit["card"] + "\r\n").encode("ascii"))
        screens, messages, shown, lamp_at = [], [], None, None
        back = ended = False
        deadline = time.time() + VISIT_TIMEOUT_S
        try:
            while time.time() < deadline:
                self.alive()
                for message in self.log.poll():
                    messages.append(message)
                    # Back to idle is the mode's change; an error screen shown "later"
                    # passes through StateIdle on its way without it.
                    if message == MODE_PREFIX + "ModeIdle" and screens:
                        back = True
                    if message.startswith(STATE_PREFIX) and message != STATE_PREFIX + "StateIdle":
                        screens.append(message[len(STATE_PREFIX):])
                        if screens[-1] == "StateReadAlco" and visit["lamp"] != "none":
                            lamp_at = time.time() + visit["after"]
                if back and self.log.idle():
                    ended = True
                    break
                if screens and self.log.state != shown and self.log.state != "StateIdle":
                    shown = self.log.state
                    time.sleep(SETTLE_S)  # the screen is painted once the handler has returned
                    self.screenshot(label, shown)
                if lamp_at and time.time() >= lamp_at:
                    self.tester.lamp(visit["lamp"])
                    lamp_at = None
                time.sleep(POLL_S)
        finally:
            verdict = self.verdict_of(screens, messages)
            if not ended:
                verdict += " (unfinished)"
            self.results.append((label, visit["card"], verdict, screens))
            print("  visit %s: %s" % (label, verdict), flush=True)
        self.tester.lamp("none")

    def run(self):
        number, cycles = 0, 0
        while not self.args.cycles or cycles < self.args.cycles:
            for visit in self.visits:
                number += 1
                self.run_visit(number, visit)
            cycles += 1

    def summary(self):
        print("\nRehearsal: %d visit(s)" % len(self.results))
        for label, card, verdict, screens in self.results:
            print("  %-12s %-28s %s" % (label, card, verdict))
            print("  %-12s screens: %s" % ("", " -> ".join(screens) or "-"))
        photos, profiles, data_files = [], [], []
        for folder, _, files in os.walk(self.args.database):
            for name in files:
                path = os.path.join(folder, name)
                if os.path.getmtime(path) < self.started:
                    continue
                if name.endswith(".ebrodex.png"):
                    photos.append(path)
                elif name == "patient.profile":
                    profiles.append(path)
                elif STAMPED_FILE.match(name):
                    data_files.append(path)
        for title, paths in (("Test photos", photos), ("Changed patient.profile files", profiles),
                             ("Data files of red tests", data_files)):
            print("%s (%d):" % (title, len(paths)))
            for path in sorted(paths):
                print("  " + path)
        print("Screenshots: %s (%d files)" % (self.args.shots, self.shots))
        print("Work log: %s" % self.args.log)


def stop_on_signal(*_):
    raise Stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("visits", "feed", "tester-state", "tester", "log", "shots", "display", "database"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--seconds", type=float, default=0)
    parser.add_argument("--cycles", type=int, default=0)
    parser.add_argument("--kiosk-pid", type=int, default=0)
    args = parser.parse_args()
    rehearsal = Rehearsal(args)
    signal.signal(signal.SIGTERM, stop_on_signal)
    try:
        rehearsal.run()
    except (KeyboardInterrupt, Stop):
        print("\nRehearsal stopped.")
        rehearsal.last_screenshot()
    rehearsal.summary()


if __name__ == "__main__":
    main()
