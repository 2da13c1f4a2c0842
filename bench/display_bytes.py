#!/usr/bin/env python3
"""Bytes JEX sends to its terminal for a few everyday keys, on the IBM display (the shipped
setting) and on the terminal device (a copy of the program with ibm_pc patched to No), and the
CPU time it uses while it waits ten seconds for a key.

    bench/display_bytes.py [PATH-TO-JEX]        (default: build/jex)

JEX runs in a pseudo-terminal of 80 x 25 cells with TERM=xterm-256color, editing a text of 300
lines of varied prose. Each key is sent alone and its output counted until the terminal has been
quiet for 0.3 s.
"""
import fcntl
import os
import random
import select
import signal
import struct
import sys
import tempfile
import termios
import time

SIGNATURE = b"JEXCF\x01\x10"
IBM_PC_OFFSET = 8  # from the first signature byte
ROWS, COLUMNS = 25, 80
QUIET_SECONDS = 0.3
IDLE_SECONDS = 10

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


def patched_copy(program, directory, ibm_pc):
    data = bytearray(open(program, "rb").read())
    at = data.find(SIGNATURE)
    if at < 0 or data.find(SIGNATURE, at + 1) >= 0:
        sys.exit("the settings block signature must occur exactly once in " + program)
    data[at + IBM_PC_OFFSET] = 0xFF if ibm_pc else 0x00
    path = os.path.join(directory, "jex-ibm" if ibm_pc else "jex-terminal")
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, 0o755)
    return path


class Session:
    """The program in a pseudo-terminal of its own."""

    def __init__(self, program, args, directory):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        pid = os.fork()
        if pid == 0:
            os.close(master)
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            os.chdir(directory)
            env = dict(os.environ, TERM="xterm-256color")
            os.execve(program, [program] + args, env)
        os.close(slave)
        self.pid, self.fd = pid, master

    def read_until_quiet(self, limit=10.0):
        data = b""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            ready, _, _ = select.select([self.fd], [], [], QUIET_SECONDS)
            if not ready:
                break
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
        return data

    def read_for(self, seconds):
        data = b""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return data
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    return data
                if not chunk:
                    return data
                data += chunk

    def send(self, keys):
        os.write(self.fd, keys)
        return self.read_until_quiet()

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def end(self):
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.fd)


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
    session = Session(program, ["text.txt"], directory)
    results = {"start-up": len(session.read_until_quiet())}
    for name, setup, keys in ACTIONS:
        if setup:
            session.send(setup)
        results[name] = len(session.send(keys))
    before = session.cpu_seconds()
    idle_output = session.read_for(IDLE_SECONDS)
    results["cpu"] = session.cpu_seconds() - before
    results["idle output"] = len(idle_output)
    session.end()
    return results


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/jex")
    with tempfile.TemporaryDirectory() as directory:
        write_text(os.path.join(directory, "text.txt"))
        ibm = measure(patched_copy(program, directory, True), directory)
        terminal = measure(patched_copy(program, directory, False), directory)

    print("%-30s %12s %12s" % ("bytes sent", "IBM display", "terminal"))
    for name in ["start-up"] + [action[0] for action in ACTIONS] + ["idle output"]:
        print("%-30s %12d %12d" % (name, ibm[name], terminal[name]))
    print("%-30s %10.3f s %10.3f s" % ("CPU time idle %d s" % IDLE_SECONDS, ibm["cpu"],
                                       terminal["cpu"]))


if __name__ == "__main__":
    main()
