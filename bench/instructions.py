#!/usr/bin/python3
"""Instructions per key: the session workloads run under callgrind, on the IBM display and the
terminal device, beside the key-echo floor, with the split by function group.

    bench/instructions.py PATH-TO-JEX [--only WORKLOAD,...] [--keep DIRECTORY]

Run through bench/instructions.sh, which builds what it needs. Each workload runs alone after
the file is loaded and ends with the quit keys; "start and quit" is the same without the
workload's keys, and a workload's figure is its count less start and quit's, over its keys.
Keys are typed one at a time: each is written when the program has read the one before and
sleeps in its wait for a key (poll without a time-out, read from /proc), so the counts do not
depend on the machine's speed and repeat exactly from run to run. The bytes column gives every
byte written, start to end, with their CRC-32: the same figures mean the same bytes.
"""
import os
import re
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session_bench as sb  # noqa: E402

POLL = 7  # the poll system call's number on x86-64
WAIT_LIMIT = 60.0  # seconds a key may take under callgrind before the run is given up


def workloads(k):
    """(name, keys before the quit keys); the quit keys are always k["quit"]."""
    typed = [bytes([c]) for c in sb.typed_text()]
    return [
        ("start and quit", []),
        ("typing 2,000 characters", k["insert_on"] + typed),
        ("200 line moves", [k["down"]] * 200),
        ("300 character moves", [k["right"]] * 300),
        ("50 pages down, 50 up", [k["page_down"]] * 50 + [k["page_up"]] * 50),
        ("30 finds", k["find_first"] + k["find_next"] * 29),
    ]


# Function groups: a function counts in the group of the source file it is defined in (code
# inlined from a header counts in the function it was inlined into), the renderer's by name.
# The first that matches counts; functions outside JEX's sources are the C and C++ libraries'.
GROUPS = [
    ("renderer compare", r"^platform/posix/terminal_(renderer|scrolling)\.cpp:.*::"
     r"(build_wanted|take_in_row|build_keys|row_changed|shift_possible|index_shown_rows|"
     r"row_signature|first_shown_like|next_shown_like|update_rows|update_dirty_rows|"
     r"detect_shift)\("),
    # On the terminal device the editor's bytes go out through the console.
    ("renderer output", r"^platform/posix/(terminal_renderer|terminal_output|terminal_scrolling|"
     r"terminal_caps|ibm_display|cp437|output_buffer|renderer_cells)\.|"
     r"^platform/posix/console_io\.cpp:.*::(console_write|flush_console|write_out)\("),
    ("line drawing", r"^editor/screen/(line_drawing|display|screen_update|window|ruler)\."),
    ("status line", r"^editor/screen/status_line\."),
    ("text buffer", r"^editor/text/"),
    ("key decoding", r"^(platform/posix/(key_decoder|console_io|terminal_mode)|"
     r"editor/core/keyboard)\."),
    ("libc", r"^libc:"),
]
OTHER = "other"
OUR_SOURCES = ("editor/", "platform/", "config/")


def by_group(callgrind_file):
    """Instructions by group from one callgrind output file (self cost of each function)."""
    out = subprocess.run(["callgrind_annotate", "--inclusive=no", "--threshold=100", "--auto=no",
                          callgrind_file], capture_output=True, text=True, check=True).stdout
    entry_re = re.compile(r"^\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+([^:]*):(.*?)(?:\s\[[^\]]*\])?$")
    # Files are named from the source tree's root or from the file system's.
    ours = re.compile(r"(?:^|/)((?:%s).*)" % "|".join(OUR_SOURCES))
    entries = []
    started = False
    for line in out.splitlines():
        if not started:
            started = "file:function" in line
            continue
        m = entry_re.match(line)
        if m:
            file = m.group(2)
            inside = ours.search(file) if not file.startswith("/usr/") else None
            entries.append((int(m.group(1).replace(",", "")), inside.group(1) if inside else file,
                            m.group(3)))
    home = {function: file for _, file, function in entries
            if file.startswith(OUR_SOURCES) and file.endswith(".cpp")}
    totals = {name: 0 for name, _ in GROUPS}
    totals[OTHER] = 0
    for count, file, function in entries:
        file = home.get(function, file if file.startswith(OUR_SOURCES) else "libc")
        where = file + ":" + function
        for name, pattern in GROUPS:
            if re.search(pattern, where):
                totals[name] += count
                break
        else:
            totals[OTHER] += count
    return totals


def proc_syscall(pid):
    try:
        with open("/proc/%d/syscall" % pid) as f:
            return f.read().split()
    except OSError:
        return None


def bytes_read(pid):
    """Bytes the process has read so far; None once it has ended."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            if f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X"):
                return None
        with open("/proc/%d/io" % pid) as f:
            for line in f:
                if line.startswith("rchar:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


class QuietSession(sb.Session):
    """A session that also keeps a digest of every byte the program wrote."""

    digest = 0

    def took(self, chunk):
        self.digest = zlib.crc32(chunk, self.digest)
        super().took(chunk)

    def drain(self):
        while self._read(0) is True:
            pass

    def waiting_for_key(self):
        """Whether the program sleeps in a poll without a time-out."""
        call = proc_syscall(self.pid)
        return (call is not None and len(call) > 3 and call[0] == str(POLL) and
                int(call[3], 16) in (0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF))

    def wait_idle(self, read_before, count):
        """Waits until the program has read `count` bytes more than `read_before` and sleeps
        waiting for the next key; reads what it wrote meanwhile. False if it ended."""
        deadline = time.monotonic() + WAIT_LIMIT
        while time.monotonic() < deadline:
            self.drain()
            now = bytes_read(self.pid)
            if now is None:
                return False
            if now - read_before >= count and self.waiting_for_key():
                self.drain()
                return True
            time.sleep(0.0005)
        sys.exit("the program did not answer a key within %d s" % WAIT_LIMIT)

    def type_key(self, key):
        """Types `key` and waits until the program has read it and waits for the next; False if
        it had ended or ended meanwhile."""
        before = bytes_read(self.pid)
        if before is None:
            return False
        os.write(self.fd, key)
        return self.wait_idle(before, len(key))


def run_one(argv, keys, quit_keys, directory, text, out_file):
    with open(os.path.join(directory, "text.txt"), "w") as f:
        f.write(text)
    command = ["/usr/bin/valgrind", "-q", "--tool=callgrind", "--callgrind-out-file=" + out_file] + argv
    session = QuietSession(command + ["text.txt"], directory)
    session.wait_idle(0, 0)
    screen = session.cells()
    cells = 0
    for key in keys:
        session.type_key(key)
        now = session.cells()
        cells += sb.changed(screen, now)
        screen = now
    for key in quit_keys:
        if not session.type_key(key):
            break
    session.finish()
    total = 0
    with open(out_file) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                total = int(line.split()[1])
    return total, cells, "%d (%08x)" % (session.bytes, session.digest)


def take_option(args, name):
    """The value after `name` in `args`, both taken out of them; None where it is not there."""
    if name not in args:
        return None
    i = args.index(name)
    value = args[i + 1]
    del args[i:i + 2]
    return value


def main():
    args = sys.argv[1:]
    only = take_option(args, "--only")
    only = only.split(",") if only else None
    keep = take_option(args, "--keep")
    if keep:
        keep = os.path.abspath(keep)
        os.makedirs(keep, exist_ok=True)
    program = os.path.abspath(args[0] if args else "build/jex")
    floor = os.path.join(os.path.dirname(program), "bench", "key_floor")
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "text.txt")
        sb.write_text(path)
        text = open(path).read()
        programs = {"ibm": sb.patched_copy(program, directory, True),
                    "terminal": sb.patched_copy(program, directory, False),
                    "floor": floor}
        chosen = [("JEX IBM display", "ibm"), ("JEX terminal", "terminal"),
                  ("floor (key echo)", "floor")]
        keys = sb.editors(dict(programs, **{"terminal fast": ""}))[0][2]  # the floor takes JEX's keys
        work = os.path.join(directory, "work")
        os.makedirs(work, exist_ok=True)
        results = {}
        for label, which in chosen:
            for name, workload in workloads(keys):
                if only and name != "start and quit" and \
                        not any(name.startswith(o) for o in only):
                    continue
                out_file = os.path.join(keep or directory, "callgrind.%s.%s" %
                                        (which, re.sub(r"[^a-z0-9]+", "-", name)))
                total, cells, written = run_one([programs[which]], workload, keys["quit"], work, text,
                                       out_file)
                for leftover in os.listdir(work):
                    os.remove(os.path.join(work, leftover))
                groups = by_group(out_file) if which != "floor" else {}
                results[(label, name)] = (total, cells, len(workload), groups, written)
        print_tables(results, chosen, workloads(keys))


def print_tables(results, chosen, names):
    group_names = [g for g, _ in GROUPS] + [OTHER]
    print("| workload | program | keys | bytes (CRC-32) | instructions per key | above the floor |"
          " cells per key | above the floor per cell |")
    print("|---|---|---:|---:|---:|---:|---:|---:|")
    for name, _ in names:
        if name == "start and quit":
            continue
        floor = per_key(results, "floor (key echo)", name)
        for label, _ in chosen:
            if (label, name) not in results:
                continue
            total, cells, keys, _, written = results[(label, name)]
            k = per_key(results, label, name)
            above = k - floor if label != "floor (key echo)" and floor is not None else None
            print("| %s | %s | %d | %s | %s | %s | %.1f | %s |" % (
                name, label, keys, written, fmt(k), fmt(above), cells / keys,
                fmt(above * keys / cells) if above is not None and cells else "-"))
    for label, _ in chosen:
        if label.startswith("floor"):
            continue
        print("\n%s, instructions per key by group (start and quit: total)\n" % label)
        print("| workload | " + " | ".join(group_names) + " |")
        print("|---|" + "---:|" * len(group_names))
        base = results.get((label, "start and quit"))
        for name, _ in names:
            if (label, name) not in results:
                continue
            _, _, keys, groups, _ = results[(label, name)]
            if name == "start and quit":
                row = [fmt(groups[g]) for g in group_names]
            else:
                row = [fmt((groups[g] - base[3][g]) / keys) for g in group_names]
            print("| %s | " % name + " | ".join(row) + " |")


def per_key(results, label, name):
    if (label, name) not in results or (label, "start and quit") not in results:
        return None
    total, _, keys, _, _ = results[(label, name)]
    return (total - results[(label, "start and quit")][0]) / keys


def fmt(value):
    if value is None:
        return "-"
    return "{:,.0f}".format(value)


if __name__ == "__main__":
    main()
