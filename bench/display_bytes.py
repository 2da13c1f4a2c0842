#!/usr/bin/python3
"""Bytes JEX sends to its terminal for a few everyday keys, on the IBM display (the shipped
setting) and on the terminal device (a copy of the program with ibm_pc patched to No), and the
CPU time it uses while it waits for a key. The pseudo-terminal, the patched copies and the idle
measurement are the session benchmark's (session_bench.py).

    bench/display_bytes.py [PATH-TO-JEX]        (default: build/jex)

JEX runs in a pseudo-terminal of 80 x 25 cells with TERM=xterm-256color, editing a text of 300
lines of varied prose. Each key is sent alone and its output counted until the terminal has been
quiet for 0.3 s.
"""
import os
import random
import sys
import tempfile

import session_bench as sessions

QUIET_SECONDS = 0.3

# (what, keys sent first and not counted, keys counted)
ACTIONS = [
    ("type one character", b"", b"x"),
    ("cursor down one line (^X)", b"", b"\x18"),
    ("delete a line (^Y)", b"", b"\x19"),
    ("split a line (^V, then Enter)", b"\x16", b"\r"),
    ("page down (^C)", b"", b"\x03"),
    ("scroll one line (^Z)", b"", b"\x1a"),
    ("cursor down on the last row", b"\x18" * 30, b"\x18"),
]
QUIT_KEYS = [b"\x0b", b"Q", b"Y"]


def send(session, keys):
    """The bytes the editor answers `keys` with, counted until it has been quiet a while."""
    before = session.bytes
    os.write(session.fd, keys)
    session.settle(10.0, QUIET_SECONDS)
    return session.bytes - before


WORDS = ("the editor keeps a text in one block of memory with a gap at the cursor so that "
         "typing costs little while the screen shows only what changed since the last key was "
         "read and every line ends with a return").split()


def write_text(path):
    """300 lines of different lengths and words, so that no two screen rows look alike."""
    rng = random.Random(1)
    with open(path, "w") as f:
        for _ in range(300):
            line = []
            while len(" ".join(line)) < rng.randint(10, 75):
                line.append(rng.choice(WORDS))
            f.write(" ".join(line) + "\n")


def measure(program, directory):
    with open(os.path.join(directory, "text.txt")) as f:
        text = f.read()
    session = sessions.Session([program, "text.txt"], directory)
    session.settle(10.0, QUIET_SECONDS)
    results = {"start-up": session.bytes}
    for name, setup, keys in ACTIONS:
        if setup:
            send(session, setup)
        results[name] = send(session, keys)
    for key in QUIT_KEYS:
        os.write(session.fd, key)
    session.finish()
    results["cpu"], results["idle output"] = sessions.idle_cpu([program], directory, text,
                                                               QUIT_KEYS)
    return results


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/jex")
    with tempfile.TemporaryDirectory() as directory:
        write_text(os.path.join(directory, "text.txt"))
        ibm = measure(sessions.patched_copy(program, directory, True), directory)
        terminal = measure(sessions.patched_copy(program, directory, False), directory)

    print("%-30s %12s %12s" % ("bytes sent", "IBM display", "terminal"))
    for name in ["start-up"] + [action[0] for action in ACTIONS] + ["idle output"]:
        print("%-30s %12d %12d" % (name, ibm[name], terminal[name]))
    print("%-30s %9.0f ms %9.0f ms" % ("CPU time idle %d s" % sessions.IDLE_SECONDS,
                                        ibm["cpu"], terminal["cpu"]))


if __name__ == "__main__":
    main()
