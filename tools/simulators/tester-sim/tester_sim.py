#!/usr/bin/env python3
"""Alcohol tester simulator: answers "GETLAMP" on the far end of pseudo-terminals.

Each simulated tester owns a pty whose slave side is reachable under a stable link
name; Wine maps that link to a COM port. A tester answers every "GETLAMP" it reads
according to its current behaviour, which tests change over a line-based TCP control
connection on 127.0.0.1:

    <name> lamp none|red|green   reply R0G0B0 / R1G0B0 / R0G1B0
    <name> reply <text>          reply the text (\\r, \\n and \\xNN escapes allowed)
    <name> late <ms> <text>      reply the text <ms> after the query
    <name> silent                read queries, never answer
    <name> demo [<none_s> <green_s>]
                                 no lamp for none_s after the first query, then green
                                 for green_s, over and over (the default: 3 s and 4 s)
    <name> unplug                close the pty and remove the link (device gone)
    <name> plug                  a new pty under the same link (device back)
    <name> queries               how many "GETLAMP" the tester has read
    <name> replies               how many replies the tester has sent (late ones too)
    <name> reset                 forget the queries and replies counted so far
    ping                         "ok"

Every command is answered with one line: "ok", a number, or "error: ...".

    tester_sim.py --state-dir DIR NAME [NAME ...]

puts the link of tester NAME at DIR/NAME, the control port number in DIR/control-port
and its own process id in DIR/pid.
"""

import argparse
import heapq
import os
import selectors
import signal
import socket
import sys
import termios
import time
import tty

QUERY = b"GETLAMP"
LAMP_REPLIES = {"none": "R0G0B0", "red": "R1G0B0", "green": "R0G1B0"}


def decode_text(text):
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


class Tester:
    def __init__(self, name, link, sim):
        self.name = name
        self.link = link
        self.sim = sim
        self.master = None
        self.slave = None
        self.pending = b""
        self.queries = 0
        self.replies = 0
        self.behaviour = ("demo", 3.0, 4.0)
        self.demo_start = None

    # -- the device coming and going ---------------------------------------------------
    def plug(self):
        if self.master is not None:
            return
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        attrs = termios.tcgetattr(self.slave)
        attrs[3] &= ~termios.ECHO
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        os.set_blocking(self.master, False)
        temp = self.link + ".new"
        if os.path.lexists(temp):
            os.unlink(temp)
        os.symlink(os.ttyname(self.slave), temp)
        os.replace(temp, self.link)
        self.pending = b""
        self.sim.selector.register(self.master, selectors.EVENT_READ, self)

    def unplug(self):
        if self.master is None:
            return
        self.sim.selector.unregister(self.master)
        if os.path.lexists(self.link):
            os.unlink(self.link)
        os.close(self.master)
        os.close(self.slave)
        self.master = self.slave = None

    # -- queries and replies -------------------------------------------------------------
    def on_readable(self):
        try:
            data = os.read(self.master, 4096)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            data = b""
        self.pending += data
        while QUERY in self.pending:
            self.pending = self.pending.split(QUERY, 1)[1]
            self.queries += 1
            self.answer()
        self.pending = self.pending[-(len(QUERY) - 1):]

    def answer(self):
        kind = self.behaviour[0]
        if kind == "reply":
            self.write(self.behaviour[1])
        elif kind == "late":
            self.sim.schedule(time.monotonic() + self.behaviour[1] / 1000.0, self, self.behaviour[2])
        elif kind == "demo":
            self.write(self.demo_reply().encode())

    def demo_reply(self):
        now = time.monotonic()
        if self.demo_start is None:
            self.demo_start = now
        none_s, green_s = self.behaviour[1], self.behaviour[2]
        phase = (now - self.demo_start) % (none_s + green_s)
        return LAMP_REPLIES["green"] if phase >= none_s else LAMP_REPLIES["none"]

    def write(self, data):
        if self.master is None or not data:
            return
        try:
            os.write(self.master, data)
            self.replies += 1
        except OSError:
            pass

    # -- control ---------------------------------------------------------------------------
    def command(self, verb, args):
        if verb == "lamp" and len(args) == 1 and args[0] in LAMP_REPLIES:
            self.behaviour = ("reply", LAMP_REPLIES[args[0]].encode())
        elif verb == "reply" and args:
            self.behaviour = ("reply", decode_text(" ".join(args)))
        elif verb == "late" and len(args) >= 2 and args[0].isdigit():
            self.behaviour = ("late", int(args[0]), decode_text(" ".join(args[1:])))
        elif verb == "silent" and not args:
            self.behaviour = ("silent",)
        elif verb == "demo" and len(args) in (0, 2):
            none_s, green_s = (float(a) for a in args) if args else (3.0, 4.0)
            self.behaviour = ("demo", none_s, green_s)
            self.demo_start = None
        elif verb == "unplug" and not args:
            self.unplug()
        elif verb == "plug" and not args:
            self.plug()
        elif verb == "queries" and not args:
            return str(self.queries)
        elif verb == "replies" and not args:
            return str(self.replies)
        elif verb == "reset" and not args:
            self.queries = self.replies = 0
        else:
            return "error: unknown command"
        return "ok"


class Simulator:
    def __init__(self, state_dir, names):
        self.selector = selectors.DefaultSelector()
        self.timers = []
        self.testers = {n.upper(): Tester(n.upper(), os.path.join(state_dir, n), self) for n in names}
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(8)
        self.server.setblocking(False)
        self.selector.register(self.server, selectors.EVENT_READ, "accept")
        self.buffers = {}

    def schedule(self, when, tester, data):
        heapq.heappush(self.timers, (when, id(tester), tester, data))

    def control_port(self):
        return self.server.getsockname()[1]

    def run(self):
        while True:
            timeout = None
            if self.timers:
                timeout = max(0.0, self.timers[0][0] - time.monotonic())
            for key, _ in self.selector.select(timeout):
                self.dispatch(key)
            now = time.monotonic()
            while self.timers and self.timers[0][0] <= now:
                _, _, tester, data = heapq.heappop(self.timers)
                tester.write(data)

    def dispatch(self, key):
        if key.data == "accept":
            conn, _ = self.server.accept()
            conn.setblocking(False)
            self.buffers[conn] = b""
            self.selector.register(conn, selectors.EVENT_READ, "control")
        elif key.data == "control":
            self.on_control(key.fileobj)
        else:
            key.data.on_readable()

    def on_control(self, conn):
        try:
            data = conn.recv(4096)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            data = b""
        if not data:
            self.selector.unregister(conn)
            del self.buffers[conn]
            conn.close()
            return
        self.buffers[conn] += data
        while b"\n" in self.buffers[conn]:
            line, self.buffers[conn] = self.buffers[conn].split(b"\n", 1)
            reply = self.execute(line.decode("latin-1").strip())
            conn.setblocking(True)
            conn.sendall((reply + "\n").encode())
            conn.setblocking(False)

    def execute(self, line):
        words = line.split()
        if words == ["ping"]:
            return "ok"
        if len(words) < 2 or words[0].upper() not in self.testers:
            return "error: unknown tester"
        try:
            return self.testers[words[0].upper()].command(words[1].lower(), words[2:])
        except (ValueError, OSError) as error:
            return "error: %s" % error


def write_atomically(path, text):
    with open(path + ".new", "w") as f:
        f.write(text)
    os.replace(path + ".new", path)


def main():
    parser = argparse.ArgumentParser(description="Alcohol tester simulator on pseudo-terminals")
    parser.add_argument("--state-dir", required=True)
    parser.add_argument("names", nargs="+", help="tester names, e.g. COM21 (each link is STATE_DIR/NAME)")
    args = parser.parse_args()
    os.makedirs(args.state_dir, exist_ok=True)
    sim = Simulator(args.state_dir, args.names)
    write_atomically(os.path.join(args.state_dir, "pid"), "%d\n" % os.getpid())
    for tester in sim.testers.values():
        tester.plug()
    write_atomically(os.path.join(args.state_dir, "control-port"), "%d\n" % sim.control_port())
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        sim.run()
    except KeyboardInterrupt:
        pass
    finally:
        for tester in sim.testers.values():
            tester.unplug()
    return 0


if __name__ == "__main__":
    sys.exit(main())
