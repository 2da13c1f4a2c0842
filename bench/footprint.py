#!/usr/bin/python3
"""Memory touched per key: the distinct 64-byte cache lines of code and of data (stack, the
program's static data, the heap) that the program reads or writes while it answers one key,
and the 4 KB pages they are on, from a valgrind lackey trace of the session workloads cut at
each call of read().

    bench/footprint.py PATH-TO-JEX [--only WORKLOAD,...] [--keys N]

Run through bench/footprint.sh, which builds what it needs. The trace is cut where read() is
entered: each piece is one key's answer and the wait for the next. Keys are typed one at a
time, as bench/instructions.py types them. The figures are the means over the middle half of
the pieces (past start-up, before the quit). Between two keys typed by a person the caches
hold the other programs' lines, so each line a key touches is likely a miss: the lines, more
than the instructions, are what a key costs in time on a busy machine. (Valgrind's processor
is not the real one: the C library may pick other variants of its string functions under it
than the link order was taken for, and count a page or two of them more.)
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import instructions as ins  # noqa: E402
import session_bench as sb  # noqa: E402


def workloads(k, count):
    typed = [bytes([c]) for c in sb.typed_text()]
    return [
        ("typing", k["insert_on"] + typed[:count]),
        ("line moves", [k["down"]] * count),
        ("character moves", [k["right"]] * count),
        ("pages down", [k["page_down"]] * min(count, 40)),
    ]


def symbol(program, name):
    for line in subprocess.run(["nm", program], capture_output=True, text=True).stdout.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[2] == name:
            return int(fields[0], 16)
    sys.exit("%s has no symbol %s (the program must be linked statically)" % (program, name))


def static_range(program):
    """The addresses of the program's writable data (.data to the end of .bss)."""
    low, high = None, None
    out = subprocess.run(["readelf", "-SW", program], capture_output=True, text=True).stdout
    for line in out.splitlines():
        fields = line.replace("[ ", "[").split()
        if len(fields) > 5 and fields[1] in (".tdata", ".tbss", ".data.rel.ro", ".got",
                                              ".got.plt", ".data", ".bss"):
            start, size = int(fields[3], 16), int(fields[5], 16)
            low = start if low is None else min(low, start)
            high = start + size if high is None else max(high, start + size)
    return low, high


def trace(argv, keys, quit_keys, directory, text, log):
    with open(os.path.join(directory, "text.txt"), "w") as f:
        f.write(text)
    command = ["/usr/bin/valgrind", "-q", "--tool=lackey", "--trace-mem=yes",
               "--log-file=" + log] + argv
    session = ins.QuietSession(command + ["text.txt"], directory)
    session.wait_idle(0, 0)
    for key in keys + quit_keys:
        if not session.type_key(key):
            break
    session.finish()


def pieces(log, read_at, static, stack_from):
    """Per piece of the trace: (instructions, code lines, stack, static and heap lines, pages of
    code and of data)."""
    out = []
    code, data, instructions = set(), set(), 0

    def close():
        kinds = [0, 0, 0]
        for line in data:
            address = line << 6
            kinds[0 if address >= stack_from else 1 if static[0] <= address < static[1] else 2] += 1
        # Each 4 KB page a key runs or reads is one more address translation to find.
        out.append((instructions, len(code), *kinds, len({line >> 6 for line in code}),
                    len({line >> 6 for line in data})))

    with open(log) as f:
        for line in f:
            if line.startswith("="):
                continue
            address, _, _ = line[3:].strip().partition(",")
            try:
                address = int(address, 16)
            except ValueError:
                continue
            if line[0] == "I":
                if address == read_at:
                    close()
                    code, data, instructions = set(), set(), 0
                code.add(address >> 6)
                instructions += 1
            else:
                data.add(address >> 6)
    close()
    return out


def main():
    args = sys.argv[1:]
    only = ins.take_option(args, "--only")
    only = only.split(",") if only else None
    count = int(ins.take_option(args, "--keys") or 100)
    program = os.path.abspath(args[0] if args else "build/jex")
    floor = os.path.join(os.path.dirname(program), "bench", "key_floor")
    print("| workload | program | instructions | code lines (KB) | stack lines | static lines |"
          " heap lines | data (KB) | all (KB) | code pages | data pages |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "text.txt")
        sb.write_text(path)
        text = open(path).read()
        programs = [("JEX IBM display", sb.patched_copy(program, directory, True)),
                    ("JEX terminal", sb.patched_copy(program, directory, False)),
                    ("floor (key echo)", floor)]
        keys = sb.editors({"ibm": "", "terminal": "", "terminal fast": ""})[0][2]
        work = os.path.join(directory, "work")
        os.makedirs(work, exist_ok=True)
        log = os.path.join(directory, "trace")
        for name, workload in workloads(keys, count):
            if only and not any(name.startswith(o) for o in only):
                continue
            for label, path in programs:
                trace([path], workload, keys["quit"], work, text, log)
                for leftover in os.listdir(work):
                    os.remove(os.path.join(work, leftover))
                # Valgrind puts the stack of a program it runs just below 0x2000000000.
                all_pieces = pieces(log, symbol(path, "read"), static_range(path), 0x1000000000)
                middle = all_pieces[len(all_pieces) // 4:len(all_pieces) * 3 // 4] or all_pieces
                mean = [sum(p[i] for p in middle) / len(middle) for i in range(7)]
                data = mean[2] + mean[3] + mean[4]
                print("| %s | %s | %s | %.0f (%.1f) | %.0f | %.0f | %.0f | %.1f | %.1f | %.0f | %.0f |"
                      % (name, label, ins.fmt(mean[0]), mean[1], mean[1] / 16, mean[2], mean[3],
                         mean[4], data / 16, (mean[1] + data) / 16, mean[5], mean[6]))
                sys.stdout.flush()


if __name__ == "__main__":
    main()
