#!/usr/bin/python3
"""Whole editing sessions: the real JEX, on both display devices, and the editors its users
would pick instead, each in a pseudo-terminal of 80 x 25 with a terminal emulator (pyte) reading
what it shows, on the same generated 60 KB prose file and the same scripted workloads.

    bench/session_bench.py [PATH-TO-JEX] [--only EDITOR,...] [--workload START-OF-NAME]
                                                      (default: build/jex, everything)

Needs python3-pyte and the peers (joe, e3, nano, mg): bench/run.sh installs them.

JEX runs three times: on the IBM display (the shipped setting), on the terminal device as
shipped, and on the terminal device with fast scroll on (insert and delete line strings used),
as JEXSETUP sets it for an ANSI terminal. Beside them runs the key-echo floor (key_floor, built
next to jex in bench/), which only waits for each key, reads it and answers it with one byte.
Keys are typed one at a time; after each key the harness waits until the editor has been quiet
for a few milliseconds, so every editor shows every intermediate screen. Per workload and editor:

  bytes     bytes written to the terminal, start to exit
  cells     screen cells that changed, summed over every key (and the first screen): a lower
            bound for the bytes any editor needs
  cpu       user + system CPU time of the editor process (getrusage of the child)
  rss       its peak resident set (VmHWM, read before each key)
  wall      time from start to the first complete screen, plus for every key the time from
            writing it to the last byte of the answer (the waits for quiet are not counted)
  first     time from start to the first complete screen

Start and quit runs seven times and shows the medians; the other workloads run once.
"""
import fcntl
import os
import select
import signal
import struct
import sys
import tempfile
import termios
import time

import pyte

SIGNATURE = b"JEXCF\x01\x10"
IBM_PC_OFFSET = 8  # from the first signature byte
FAST_SCROLL_OFFSET = 11
ROWS, COLUMNS = 25, 80
FIRST_QUIET = 0.4  # quiet that ends the first screen
KEY_QUIET = 0.012  # quiet that ends the answer to a key
KEY_FIRST = 0.05  # how long a key may stay unanswered
MARK = "zephyr"  # the word the find workload looks for
MARK_EVERY = 32  # lines


def ctrl(letter):
    return bytes([ord(letter) & 0x1F])


# --- the text --------------------------------------------------------------------------------

VOCABULARY = (
    "the a of and to in is that it for as with was on be by this are or at from which an not "
    "have but one all were when there can been has more if will their would so no other what "
    "about some into them time only could new these two may first then do any like my now over "
    "such our man me even most made after also did many before must through back years where "
    "much your way well down should because each just those people how too little state good "
    "very make world still own see men work long get here between both life being under never "
    "day same another know while last might us great old year off come since against go came "
    "right used take three editor screen text cursor margin paragraph window keyboard printer "
    "memory buffer column letter").split()


class Lcg:
    """A fixed pseudo-random sequence, the same on every machine and Python."""

    def __init__(self, seed):
        self.state = seed

    def next(self, bound):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) % bound


def prose_lines(count_bytes, rng, width=(50, 68), mark_every=0):
    lines, size = [], 0
    while size < count_bytes:
        words, length = [], 0
        target = width[0] + rng.next(width[1] - width[0] + 1)
        if mark_every and len(lines) % mark_every == mark_every // 2:
            words.append(MARK)
            length = len(MARK)
        while length < target:
            word = VOCABULARY[rng.next(len(VOCABULARY))]
            words.insert(rng.next(len(words) + 1), word)
            length += len(word) + 1
        line = " ".join(words)
        lines.append(line)
        size += len(line) + 1
    return lines


def write_text(path):
    data = "\n".join(prose_lines(60 * 1024, Lcg(7), mark_every=MARK_EVERY)) + "\n"
    with open(path, "w") as f:
        f.write(data[: 60 * 1024 - 1].rsplit("\n", 1)[0] + "\n")


def typed_text():
    """2,000 characters of prose with Enter ending each line of 50 to 62 characters."""
    keys = b""
    for line in prose_lines(4000, Lcg(11), width=(50, 60)):
        keys += line.encode() + b"\r"
        if len(keys) >= 2000:
            return keys[:2000]
    return keys


# --- the editors -----------------------------------------------------------------------------
# Each: (name, command line before the file name, keys of each operation).


def ws_keys(quit_keys, save_quit, find_first, find_next, insert_on=()):
    return {
        "insert_on": list(insert_on),
        "quit": quit_keys,
        "save_quit": save_quit,
        "down": ctrl("X"),
        "page_down": ctrl("C"),
        "page_up": ctrl("R"),
        "right": ctrl("D"),
        "top": [ctrl("Q"), b"R"],
        "end": [ctrl("Q"), b"C"],
        "find_first": find_first,
        "find_next": find_next,
    }


def editors(jex):
    find_ws = [ctrl("Q"), b"F"] + [bytes([c]) for c in MARK.encode()] + [b"\r"]
    jex_keys = ws_keys([ctrl("K"), b"Q", b"Y"], [ctrl("K"), b"X"], find_ws, [ctrl("L")],
                       [ctrl("V")])
    return [
        ("JEX IBM display", [jex["ibm"]], jex_keys),
        ("JEX terminal", [jex["terminal"]], jex_keys),
        ("JEX term. fast", [jex["terminal fast"]], jex_keys),
    ] + ([
        # Not an editor: the least any program pays for waiting for, reading and answering the
        # keys one at a time. It is shown beside the editors and counts as no peer.
        ("floor (key echo)", [jex["floor"]], jex_keys),
    ] if "floor" in jex else []) + [
        ("joe (jstar)", ["/usr/bin/jstar"],
         ws_keys([ctrl("K"), b"Q"], [ctrl("K"), b"X"], find_ws + [b"\r"], [ctrl("L")])),
        ("e3 (e3ws)", ["/usr/bin/e3ws"],
         ws_keys([ctrl("K"), b"Q"], [ctrl("K"), b"X"], find_ws + [b"\r"], [ctrl("L")])),
        ("nano", ["/usr/bin/nano", "-I"], {
            "insert_on": [],
            "quit": [ctrl("X")],
            "save_quit": [ctrl("O"), b"\r", ctrl("X")],
            "down": ctrl("N"),
            "page_down": ctrl("V"),
            "page_up": ctrl("Y"),
            "right": ctrl("F"),
            "top": [b"\x1b\\"],
            "end": [b"\x1b/"],
            "find_first": [ctrl("W")] + [bytes([c]) for c in MARK.encode()] + [b"\r"],
            "find_next": [b"\x1bw"],
        }),
        ("mg", ["/usr/bin/mg", "-n"], {
            "insert_on": [],
            "quit": [ctrl("X"), ctrl("C")],
            "save_quit": [ctrl("X"), ctrl("S"), ctrl("X"), ctrl("C")],
            "down": ctrl("N"),
            "page_down": ctrl("V"),
            "page_up": b"\x1bv",
            "right": ctrl("F"),
            "top": [b"\x1b<"],
            "end": [b"\x1b>"],
            "find_first": [ctrl("S")] + [bytes([c]) for c in MARK.encode()] + [b"\r"],
            "find_next": [ctrl("S"), ctrl("S"), b"\r"],
        }),
    ]


# --- the workloads ---------------------------------------------------------------------------


def workloads():
    def start_quit(k):
        return k["quit"]

    def typing(k):
        # Every editor inserts: JEX as shipped starts in overtype mode, so ^V comes first.
        return k["insert_on"] + [bytes([c]) for c in typed_text()] + k["save_quit"]

    def moving(k):
        return ([k["down"]] * 200 + [k["page_down"]] * 50 + [k["page_up"]] * 50 +
                [k["right"]] * 300 + k["end"] + k["top"] + k["quit"])

    def finding(k):
        return k["find_first"] + k["find_next"] * 29 + k["quit"]

    # (name, keys, runs: the figures are the median of the runs)
    return [
        ("start and quit", start_quit, 7),
        ("type 2,000 characters and save", typing, 1),
        ("200 lines, 50 pages down and up, 300 characters, end and top", moving, 1),
        ("30 finds", finding, 1),
    ]


# --- one session -----------------------------------------------------------------------------


class EmulatedScreen(pyte.Screen):
    """pyte's screen, taking the device attribute queries of every editor without failing."""

    def report_device_attributes(self, *args, **kwargs):
        pass


class Session:
    """The editor in a pseudo-terminal of its own, with an emulator reading what it shows."""

    def __init__(self, argv, directory):
        self.screen = EmulatedScreen(COLUMNS, ROWS)
        self.stream = pyte.ByteStream(self.screen)
        self.bytes = 0
        self.last_output = 0.0
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        env = {"PATH": "/usr/bin:/bin", "HOME": directory, "TERM": "xterm-256color",
               "LC_ALL": "C.UTF-8"}
        # posix_spawn (a vfork) rather than fork: the editor's CPU time and start-up then hold
        # next to nothing of copying this harness. A new session that opens the terminal gets
        # it as its controlling terminal.
        here = os.getcwd()
        os.chdir(directory)
        self.started = time.monotonic()
        try:
            pid = os.posix_spawn(argv[0], argv, env, setsid=True, file_actions=[
                (os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
                (os.POSIX_SPAWN_DUP2, 0, 1),
                (os.POSIX_SPAWN_DUP2, 0, 2),
            ])
        finally:
            os.chdir(here)
        os.close(slave)
        self.pid, self.fd = pid, master

    def _read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:
            return None
        if not chunk:
            return None
        self.took(chunk)
        return True

    def took(self, chunk):
        """What the program wrote: counted and fed to the emulator."""
        self.last_output = time.monotonic()
        self.bytes += len(chunk)
        self.stream.feed(chunk)
        # Answer the cursor position query some programs send at start.
        if b"\x1b[6n" in chunk:
            y, x = self.screen.cursor.y, self.screen.cursor.x
            os.write(self.fd, b"\x1b[%d;%dR" % (y + 1, x + 1))

    def settle(self, first, quiet):
        """Reads until the editor answered (within `first` s) and then was quiet for `quiet` s."""
        got = self._read(first)
        if not got:
            return got
        while True:
            got = self._read(quiet)
            if not got:
                return got if got is None else True

    def peak_rss(self):
        """The editor's peak resident set in KB (VmHWM: counted from its exec on, unlike the
        child's rusage, which includes the forked harness)."""
        try:
            with open("/proc/%d/status" % self.pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return 0

    def cells(self):
        return [[(c.data, c.fg, c.bg, c.bold, c.reverse) for c in
                 (self.screen.buffer[y][x] for x in range(COLUMNS))] for y in range(ROWS)]

    def finish(self):
        """Reads to the end of the output and reaps the editor; returns its resource use."""
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and self._read(0.2) is not None:
            pass
        while time.monotonic() < deadline:
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid:
                os.close(self.fd)
                return status, usage
            time.sleep(0.01)
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        _, status, usage = os.wait4(self.pid, 0)
        os.close(self.fd)
        return status, usage


def changed(before, after):
    return sum(1 for y in range(ROWS) for x in range(COLUMNS) if before[y][x] != after[y][x])


def run(argv, keys, directory, text):
    with open(os.path.join(directory, "text.txt"), "w") as f:
        f.write(text)
    session = Session(argv + ["text.txt"], directory)
    blank = session.cells()
    session.settle(5.0, FIRST_QUIET)
    first = session.last_output - session.started
    screen = session.cells()
    cells = changed(blank, screen)
    wall = first
    rss = session.peak_rss()
    for key in keys:
        rss = max(rss, session.peak_rss())
        sent = time.monotonic()
        os.write(session.fd, key)
        answered = session.settle(KEY_FIRST, KEY_QUIET)
        if answered:
            wall += session.last_output - sent
        now = session.cells()
        cells += changed(screen, now)
        screen = now
        if answered is None:
            break
    status, usage = session.finish()
    return {
        "bytes": session.bytes,
        "cells": cells,
        "cpu": usage.ru_utime + usage.ru_stime,
        "rss": rss,
        "wall": wall,
        "first": first,
        "ended": os.WIFEXITED(status),
    }


IDLE_SECONDS = 5


def idle_cpu(argv, directory, text, quit_keys):
    """CPU time (ms) the editor uses while it waits IDLE_SECONDS for a key after its first
    screen, and the bytes it writes meanwhile."""
    with open(os.path.join(directory, "text.txt"), "w") as f:
        f.write(text)
    session = Session(argv + ["text.txt"], directory)
    session.settle(5.0, FIRST_QUIET)

    def cpu():
        with open("/proc/%d/stat" % session.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    before, written = cpu(), session.bytes
    end = time.monotonic() + IDLE_SECONDS
    while time.monotonic() < end:
        session._read(max(0.0, end - time.monotonic()))
    used, written = cpu() - before, session.bytes - written
    for key in quit_keys:
        os.write(session.fd, key)
        session.settle(KEY_FIRST, KEY_QUIET)
    session.finish()
    return used * 1000, written


def patched_copy(program, directory, ibm_pc, fast_scroll=False):
    """A copy of JEX with its settings block set for one display device (and for the terminal's
    insert and delete line strings, as JEXSETUP sets them)."""
    data = bytearray(open(program, "rb").read())
    at = data.find(SIGNATURE)
    if at < 0 or data.find(SIGNATURE, at + 1) >= 0:
        sys.exit("the settings block signature must occur exactly once in " + program)
    data[at + IBM_PC_OFFSET] = 0xFF if ibm_pc else 0x00
    data[at + FAST_SCROLL_OFFSET] = 0xFF if fast_scroll else 0x00
    name = "jex-ibm" if ibm_pc else "jex-terminal-fast" if fast_scroll else "jex-terminal"
    path = os.path.join(directory, name)
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, 0o755)
    return path


# --- the table -------------------------------------------------------------------------------

FIGURES = [("bytes", "%9d", 1), ("cpu", "%8.1f ms", 1000), ("rss", "%7d KB", 1),
           ("wall", "%8.1f ms", 1000), ("first", "%7.1f ms", 1000)]


def print_table(name, results):
    print("\n## %s\n" % name)
    head = "| %-16s |" % "editor" + "".join(" %12s |" % f for f, _, _ in FIGURES) + " %9s |" % "cells"
    print(head)
    print("|" + "---|" * (len(FIGURES) + 2))
    for editor, r in results.items():
        row = "| %-16s |" % editor
        for figure, form, scale in FIGURES:
            row += " %12s |" % (form % (r[figure] * scale)).strip()
        row += " %9d |" % r["cells"] + ("" if r["ended"] else " (did not exit)")
        print(row)
    # JEX's CPU time and peak RSS over the key-echo floor's in the same run.
    floor = next((r for e, r in results.items() if e.startswith("floor")), None)
    if floor is not None:
        for editor, r in results.items():
            if not editor.startswith("JEX"):
                continue
            row = "| %-16s |" % (editor + " / floor")
            for figure, _, _ in FIGURES:
                shown = figure in ("cpu", "rss") and floor[figure]
                row += " %12s |" % ("%.2f" % (r[figure] / floor[figure]) if shown else "-")
            print(row + " %9s |" % "-")
    # A peer that did not finish the workload does not count.
    peers = [r for e, r in results.items()
             if not e.startswith(("JEX", "floor")) and r["ended"]]
    if not peers:
        return
    for editor, r in results.items():
        if not editor.startswith("JEX"):
            continue
        row = "| %-16s |" % (editor + " / best")
        for figure, _, _ in FIGURES:
            best = min(p[figure] for p in peers)
            row += " %12s |" % ("%.2f" % (r[figure] / best) if best else "-")
        row += " %9s |" % ("%.2f" % (r["bytes"] / r["cells"]) if r["cells"] else "-")
        print(row)
    print("\n(the ratio rows: JEX's CPU time and peak RSS over the key-echo floor's; JEX's figure"
          " over the best peer's; in the cells column, JEX's bytes over the changed cells)")


def main():
    args = sys.argv[1:]
    only = None
    if "--only" in args:
        i = args.index("--only")
        only = args[i + 1].split(",")
        del args[i:i + 2]
    chosen = None
    if "--workload" in args:
        i = args.index("--workload")
        chosen = args[i + 1]
        del args[i:i + 2]
    program = os.path.abspath(args[0] if args else "build/jex")
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "text.txt")
        write_text(path)
        text = open(path).read()
        jex = {"ibm": patched_copy(program, directory, True),
               "terminal": patched_copy(program, directory, False),
               "terminal fast": patched_copy(program, directory, False, fast_scroll=True)}
        floor = os.path.join(os.path.dirname(program), "bench", "key_floor")
        if os.path.exists(floor):
            jex["floor"] = floor
        print("file: %d bytes, %d lines, %r once every %d lines; terminal %d x %d" %
              (len(text), text.count("\n"), MARK, MARK_EVERY, COLUMNS, ROWS))
        for name, make_keys, runs in workloads():
            if chosen and not name.startswith(chosen):
                continue
            results = {}
            for editor, argv, keys in editors(jex):
                if only and not any(o.lower() in editor.lower() for o in only):
                    continue
                work = os.path.join(directory, "work")
                os.makedirs(work, exist_ok=True)
                each = []
                for _ in range(runs):
                    each.append(run(argv, make_keys(keys), work, text))
                    for leftover in os.listdir(work):
                        os.remove(os.path.join(work, leftover))
                results[editor] = {f: sorted(r[f] for r in each)[len(each) // 2] for f in each[0]}
                results[editor]["ended"] = all(r["ended"] for r in each)
            print_table(name, results)
            sys.stdout.flush()
        if chosen and chosen != "idle":
            return
        print("\n## idle: waiting %d s for a key\n" % IDLE_SECONDS)
        print("| editor           | CPU (ms) | bytes written |")
        print("|---|---|---|")
        for editor, argv, keys in editors(jex):
            if only and not any(o.lower() in editor.lower() for o in only):
                continue
            work = os.path.join(directory, "work")
            used, written = idle_cpu(argv, work, text, keys["quit"])
            for leftover in os.listdir(work):
                os.remove(os.path.join(work, leftover))
            print("| %-16s | %8.0f | %13d |" % (editor, used, written))


if __name__ == "__main__":
    main()
