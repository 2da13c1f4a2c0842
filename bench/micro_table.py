#!/usr/bin/python3
"""Prints the micro-benchmarks' results (Google Benchmark JSON on standard input or in the
files named) as a table: each editor operation's time beside its physical reference from the
same run, and the ratio of the two."""
import json
import sys

# (operation, its reference)
PAIRS = [
    ("BM_CursorAcrossFullText", "BM_MemmoveAndCountLines", "cursor top to end and back (^QC ^QR)"),
    ("BM_TypeCharacters", "BM_StoreBytes", "typing 10,000 characters"),
    ("BM_PackFullStore", "BM_MemmoveAndFindBlanks", "pack_spaces of a full store"),
    ("BM_LoadFile/mode:0", "BM_ReadFileAndCountLines", "load 64 KB, mode N"),
    ("BM_LoadFile/mode:1", "BM_ReadFileAndCountLines", "load 64 KB, mode A"),
    ("BM_LoadFile/mode:2", "BM_ReadFileAndCountLines", "load 64 KB, mode W"),
    ("BM_SaveFile/mode:0", "BM_WriteFileAndRename", "save 64 KB (^KS), mode N"),
    ("BM_SaveFile/mode:1", "BM_WriteFileAndRename", "save 64 KB (^KS), mode A"),
    ("BM_SaveFile/mode:2", "BM_WriteFileAndRename", "save 64 KB (^KS), mode W"),
    ("BM_FindWithoutMatch/full:0", "BM_Memchr", "find without a match, fast way"),
    ("BM_FindWithoutMatch/full:1", "BM_Memchr", "find without a match, full way"),
    ("BM_ReplaceAll", "BM_MemmemAndCopy", "replace-all of a word ~1,000 times"),
    ("BM_ReformParagraphs", "BM_ReformReference", "^B through 100 paragraphs"),
    ("BM_MacroWalk", "BM_ByteWalk", "macro walking the text (ESC ! [)"),
]


def main():
    runs = {}
    sources = [open(p) for p in sys.argv[1:]] or [sys.stdin]
    for source in sources:
        for b in json.load(source)["benchmarks"]:
            runs[b["name"]] = b["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1}[b["time_unit"]]
    print("| operation | JEX | reference | ratio |")
    print("|---|---:|---:|---:|")
    for name, reference, what in PAIRS:
        if name not in runs or reference not in runs:
            continue
        t, r = runs[name], runs[reference]
        print("| %s | %s | %s | %.1f |" % (what, show(t), show(r), t / r))


def show(seconds):
    for unit, scale in (("s", 1), ("ms", 1e-3), ("us", 1e-6)):
        if seconds >= scale:
            return "%.2f %s" % (seconds / scale, unit)
    return "%.0f ns" % (seconds / 1e-9)


if __name__ == "__main__":
    main()
