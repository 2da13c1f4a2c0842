#!/usr/bin/python3
"""Writes the link order of JEX's hot code: every function that the session workloads run, on
the IBM display, the terminal device and the terminal device with fast scroll, start and quit
included: first those that every device runs, then those of the IBM display, then those of the
terminal device, each in the order they first run.

    bench/link_order.py PATH-TO-JEX [OUTPUT]      (default output: scripts/link_order.txt)

Run it on a jex built as CMakeLists.txt builds it (each function in a section of its own), then
rebuild: the linker puts the functions named in the list first, in its order, so that the code
an editing session runs shares as few pages as it can with code that it does not. The kernel
maps a program's code in blocks of 64 KB around each page it runs; spread over the whole
program, a few hundred functions make all of it resident.

The functions are found by running the real program under gdb with a breakpoint at the start of
every function, each removed when it is first reached: the program runs on the real processor
(so the C library picks the variants of its string functions that this processor gets) and,
once its functions have been seen, at its own speed. A function missing from the list (renamed,
new, or run only on other processors) only costs memory; nothing else depends on the order. Needs gdb and python3-pyte.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session_bench as sb  # noqa: E402

TRACER = r'''
import gdb
gdb.execute("set breakpoint always-inserted on")
gdb.execute("set pagination off")
gdb.execute("set confirm off")
points = {}
for line in open(%(symbols)r):
    address, name = line.split()
    address = int(address, 16)
    if address not in points:
        points[address] = (gdb.Breakpoint("*0x%%x" %% address, internal=True), name)
reached = []
def keep():
    with open(%(output)r, "w") as f:
        f.write("".join(name + "\n" for name in reached))
try:
    gdb.execute("run", to_string=True)
    while True:
        pc = int(gdb.parse_and_eval("$pc"))
        if pc in points:
            reached.append(points[pc][1])
            points.pop(pc)[0].delete()
            keep()
        gdb.execute("continue", to_string=True)
except gdb.error:
    pass
keep()
'''


def traced_run(program, keys, directory, text, symbols, reached):
    with open(os.path.join(directory, "text.txt"), "w") as f:
        f.write(text)
    script = os.path.join(directory, "..", "tracer.py")
    with open(script, "w") as f:
        f.write(TRACER % {"symbols": symbols, "output": reached})
    session = sb.Session(["/usr/bin/gdb", "-q", "-batch", "-nx", "-x", script, "--args", program,
                          "text.txt"], directory)
    session.settle(60.0, 1.0)
    for key in keys:
        os.write(session.fd, key)
        if session.settle(1.0, sb.KEY_QUIET) is None:
            break
    session.finish()
    with open(reached) as f:
        return f.read().split()


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    program = os.path.abspath(args[0])
    output = args[1] if len(args) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "link_order.txt")
    by_device = {}  # device -> its functions in the order they first ran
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
                reached = traced_run(argv[0], make_keys(keys), work, text, symbols,
                                     os.path.join(directory, "reached"))
                seen = by_device.setdefault(editor, [])
                seen += [n for n in reached if n not in seen]
                for leftover in os.listdir(work):
                    os.remove(os.path.join(work, leftover))
                print("%s, %s: %d functions so far" % (editor, name, len(seen)), file=sys.stderr)
    # A session on one device then runs from as few blocks of the program as it can.
    ibm = by_device.pop("JEX IBM display")
    terminal = [n for names in by_device.values() for n in names]
    hot = [n for n in ibm if n in terminal]
    hot += [n for n in ibm if n not in terminal]
    hot += [n for n in terminal if n not in ibm]
    hot = list(dict.fromkeys(hot))
    with open(output, "w") as f:
        f.write("".join(name + "\n" for name in hot))
    print("%d functions written to %s" % (len(hot), output), file=sys.stderr)


if __name__ == "__main__":
    main()
