#!/usr/bin/python3
"""Writes the link order of JEX's hot code: every function that the session workloads run, on
the IBM display, the terminal device and the terminal device with fast scroll, start and quit
included, each device's together, and those that the keys run (after the first screen, before
the quit keys) together (the comment above the order in main() gives it); each part in the
order they first run.

    bench/link_order.py PATH-TO-JEX [OUTPUT]      (default output: scripts/link_order.txt)

Run it on a jex built as CMakeLists.txt builds it (each function in a section of its own), then
rebuild: the linker puts the functions named in the list first, in its order, so that the code
an editing session runs shares as few pages as it can with code that it does not, and the code
each key runs is on as few pages as it can be (each one more a key costs the processor's caches
and address translation). The kernel maps a program's code in blocks of 64 KB around each page
it runs; spread over the whole program, a few hundred functions make all of it resident.

The functions are found by running the real program under gdb with a breakpoint at the start of
every function, each removed when it is first reached, and all set again when the first screen
is up (the second phase tells the functions the keys run): the program runs on the real processor
(so the C library picks the variants of its string functions that this processor gets) and,
once its functions have been seen, at its own speed. A function missing from the list (renamed,
new, or run only on other processors) only costs memory and time; nothing else depends on the
order. Needs gdb and python3-pyte.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session_bench as sb  # noqa: E402

TRACER = r'''
import bisect
import os
import gdb
gdb.execute("set breakpoint always-inserted on")
gdb.execute("set pagination off")
gdb.execute("set confirm off")
names = {}
for line in open(%(symbols)r):
    address, name = line.split()
    names.setdefault(int(address, 16), name)
starts = sorted(names)
points = {}
def arm():
    for address, name in names.items():
        if address not in points:
            points[address] = (gdb.Breakpoint("*0x%%x" %% address, internal=True), name)
arm()
# Three phases: up to the first screen, the workload's keys (once the driver makes the first
# phase file), its quit keys (once it makes the second). Every function is looked for again when
# the keys begin, so that those the keys run are known; the quit's are those it runs first.
phases = [[], [], []]
phase = 0
def keep():
    with open(%(output)r, "w") as f:
        f.write("--\n".join("".join(name + "\n" for name in part) for part in phases))
try:
    gdb.execute("run", to_string=True)
    while True:
        pc = int(gdb.parse_and_eval("$pc"))
        if phase == 0 and os.path.exists(%(keys_file)r):
            phase = 1
            arm()
            # The functions the keys return to (the command loop and those it is in) run for
            # every key as well, though they were entered before the first.
            frame = gdb.newest_frame().older()
            while frame is not None:
                at = starts[bisect.bisect_right(starts, frame.pc()) - 1]
                if at in points:
                    point, name = points.pop(at)
                    point.delete()
                    phases[1].append(name)
                frame = frame.older()
            phases[1].reverse()
        if phase == 1 and os.path.exists(%(quit_file)r):
            phase = 2
        if pc in points:
            phases[phase].append(points[pc][1])
            points.pop(pc)[0].delete()
            keep()
        gdb.execute("continue", to_string=True)
except gdb.error:
    pass
keep()
'''


def traced_run(program, keys, quit_keys, directory, text, symbols, reached):
    """The functions the program ran up to its first screen, those the keys then ran, and those
    the quit keys ran first, each in the order they were first reached."""
    with open(os.path.join(directory, "text.txt"), "w") as f:
        f.write(text)
    script = os.path.join(directory, "..", "tracer.py")
    keys_file = os.path.join(directory, "..", "keys")
    quit_file = os.path.join(directory, "..", "quit")
    for phase_file in (keys_file, quit_file):
        if os.path.exists(phase_file):
            os.remove(phase_file)
    with open(script, "w") as f:
        f.write(TRACER % {"symbols": symbols, "output": reached, "keys_file": keys_file,
                          "quit_file": quit_file})
    session = sb.Session(["/usr/bin/gdb", "-q", "-batch", "-nx", "-x", script, "--args", program,
                          "text.txt"], directory)
    session.settle(60.0, 1.0)
    for phase_file, phase_keys in ((keys_file, keys), (quit_file, quit_keys)):
        open(phase_file, "w").close()
        for key in phase_keys:
            os.write(session.fd, key)
            if session.settle(1.0, sb.KEY_QUIET) is None:
                break
    session.finish()
    with open(reached) as f:
        names = f.read().split("--\n")
    return [part.split() for part in names]


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    program = os.path.abspath(args[0])
    output = args[1] if len(args) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "link_order.txt")
    by_device = {}  # device -> (functions that keys ran, the others), each in first-run order
    with tempfile.TemporaryDirectory() as directory:
        symbols = os.path.join(directory, "symbols")
        nm = subprocess.run(["nm", "--defined-only", program], capture_output=True, text=True,
                            check=True).stdout
        with open(symbols, "w") as f:
            for line in nm.splitlines():
                fields = line.split()
                if len(fields) == 3 and fields[1] in "tTwWiI":
                    f.write("%s %s\n" % (fields[0], fields[2]))
        path = os.path.join(directory, "text.txt")
        sb.write_text(path)
        text = open(path).read()
        # The copies differ from the program only in their settings bytes: the same addresses.
        copies = {"ibm": sb.patched_copy(program, directory, True),
                  "terminal": sb.patched_copy(program, directory, False),
                  "terminal fast": sb.patched_copy(program, directory, False, fast_scroll=True)}
        work = os.path.join(directory, "work")
        os.makedirs(work)
        for editor, argv, keys in sb.editors(copies):
            if not editor.startswith("JEX"):
                continue
            for name, make_keys, _ in sb.workloads():
                # Every workload ends with the keys that quit (or save and quit).
                workload = make_keys(keys)
                ending = next(len(keys[q]) for q in ("save_quit", "quit")
                              if workload[-len(keys[q]):] == keys[q])
                start, by_keys, by_quit = traced_run(
                    argv[0], workload[:-ending], workload[-ending:], work, text, symbols,
                    os.path.join(directory, "reached"))
                seen_keys, seen_rest = by_device.setdefault(editor, ([], []))
                seen_keys += [n for n in by_keys if n not in seen_keys]
                seen_rest += [n for n in start + by_quit if n not in seen_rest]
                for leftover in os.listdir(work):
                    os.remove(os.path.join(work, leftover))
                print("%s, %s: %d functions for keys, %d others so far" %
                      (editor, name, len(seen_keys), len(seen_rest)), file=sys.stderr)
    # The code that keys run lies together, so that each key runs from as few pages as it can,
    # and so does the code each device runs, so that a session maps as few 64 KB blocks as it
    # can: what only the start and the quit run on both devices (the program's entry first),
    # then on the terminal device alone; what keys run, the terminal device's alone, then what
    # both devices run, then the IBM display's alone; what only the start and the quit run on
    # the IBM display alone. The terminal device's code is then one run, and so is the IBM
    # display's but for the terminal device's own, which is small and lies inside it.
    ibm_keys, ibm_rest = by_device.pop("JEX IBM display")
    terminal_keys = [n for keys_run, _ in by_device.values() for n in keys_run]
    terminal_rest = [n for _, rest in by_device.values() for n in rest]
    on_ibm, on_terminal = set(ibm_keys + ibm_rest), set(terminal_keys + terminal_rest)
    keys_run = list(dict.fromkeys(terminal_keys + ibm_keys))
    rest = [n for n in dict.fromkeys(terminal_rest + ibm_rest) if n not in set(keys_run)]
    hot = ["_start"] + [n for n in rest if n in on_ibm and n in on_terminal]
    hot += [n for n in rest if n not in on_ibm]
    hot += [n for n in keys_run if n not in on_ibm]
    hot += [n for n in keys_run if n in on_ibm and n in on_terminal]
    hot += [n for n in keys_run if n not in on_terminal]
    hot += [n for n in rest if n not in on_terminal]
    hot = list(dict.fromkeys(hot))
    with open(output, "w") as f:
        f.write("".join(name + "\n" for name in hot))
    print("%d functions written to %s" % (len(hot), output), file=sys.stderr)


if __name__ == "__main__":
    main()
