#!/usr/bin/env python3
"""Checks the include graph of the tree: every include text names one file from the
repository root and no other, and every kit includes only the kits below it.

    python3 tools/check-layers.py          check; exit 1 with a list of faults
    python3 tools/check-layers.py --table  also print the kit graph as a Markdown table
    python3 tools/check-layers.py --root D check the tree in folder D instead
"""
import collections
import os
import re
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
if "--root" in sys.argv[1:-1]:
    ROOT = os.path.abspath(sys.argv[sys.argv.index("--root") + 1])

# The kits from the floor up: each may include itself and those before it.
KIT_ORDER = ["support", "kernel", "app", "server", "interface", "storage", "tracker"]
# Kits beside the order, with the kits they stand on.
# The accessibility bridge is a module loaded at run time: it reads the interface kit's
# plain values and calls its host through virtual functions, and links no kit.
SIDE_KITS = {"desktop": {"support", "kernel"}, "accessibility": {"support", "interface"}}
# The test support library stands on every kit and ships in no program.
TEST_SUPPORT = "testing"
PROGRAM_DIRS = {"app", "filelist", "encoding", "options"}
# The one include that points up, and why: launching by type reads a file's type and the
# desktop's applications, which is the storage kit's work.
EXCEPTIONS = {("kits/app/Roster.cpp", "storage")}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def tracked_sources():
    out = subprocess.check_output(["git", "ls-files", "--cached", "--others",
                                   "--exclude-standard"], cwd=ROOT, text=True)
    return [f for f in out.splitlines()
            if f.endswith((".h", ".cpp")) and os.path.isfile(os.path.join(ROOT, f))]


def side_of(path):
    """('kit', name), ('program', dir), or ('other', top folder) for a source path."""
    parts = path.split("/")
    if parts[0] == "kits" and len(parts) > 2:
        return ("kit", parts[1])
    if parts[0] in PROGRAM_DIRS:
        return ("program", parts[0])
    return ("other", parts[0])


def kits_below(kit):
    if kit in SIDE_KITS:
        return SIDE_KITS[kit] | {kit}
    if kit == TEST_SUPPORT:
        return set(KIT_ORDER) | set(SIDE_KITS) | {TEST_SUPPORT}
    if kit in KIT_ORDER:
        return set(KIT_ORDER[: KIT_ORDER.index(kit) + 1])
    return None


def check(files):
    faults = []
    graph = collections.defaultdict(set)
    texts_of = collections.defaultdict(set)
    for source in files:
        with open(os.path.join(ROOT, source), encoding="utf-8") as f:
            text = f.read()
        side, name = side_of(source)
        for number, (bracket, included) in enumerate(INCLUDE.findall(text), 1):
            closing = ">" if bracket == "<" else '"'
            where = f"{source}: #include {bracket}{included}{closing}"
            from_root = os.path.isfile(os.path.join(ROOT, included))
            if bracket == "<":
                if from_root and included.split("/")[0] in PROGRAM_DIRS | {"kits", "tests"}:
                    faults.append(f"{where}: one of ours, to be included with quotes")
                continue
            beside = os.path.join(os.path.dirname(source), included)
            if os.path.normpath(included) != included or included.startswith("../"):
                faults.append(f"{where}: not a plain path from the repository root")
                continue
            if not from_root:
                faults.append(f"{where}: names no file from the repository root")
                continue
            if os.path.dirname(source) and os.path.isfile(os.path.join(ROOT, beside)):
                faults.append(f"{where}: also names {os.path.normpath(beside)} beside it")
            texts_of[os.path.realpath(os.path.join(ROOT, included))].add(included)
            target_side, target = side_of(included)
            if side == "kit":
                if target_side != "kit":
                    faults.append(f"{where}: a kit includes the {target_side} side")
                    continue
                allowed = kits_below(name)
                if allowed is None:
                    faults.append(f"{where}: kits/{name} has no place in the order")
                    continue
                graph[name].add(target)
                if target not in allowed and (source, target) not in EXCEPTIONS:
                    faults.append(f"{where}: kits/{name} is below kits/{target}")
            elif side == "program":
                if target_side == "kit" and target == TEST_SUPPORT:
                    faults.append(f"{where}: the program includes the test support")
                elif target_side == "other":
                    faults.append(f"{where}: the program includes {target}/")
    for real, texts in texts_of.items():
        if len(texts) > 1:
            faults.append(f"{os.path.relpath(real, ROOT)} is reached by {sorted(texts)}")
    return faults, graph


def table(graph):
    order = KIT_ORDER + sorted(SIDE_KITS) + sorted(k for k in graph if k not in KIT_ORDER
                                                   and k not in SIDE_KITS)
    lines = ["| Kit | Includes |", "| --- | --- |"]
    for kit in order:
        if kit not in graph:
            continue
        below = [k for k in order if k in graph[kit] and k != kit]
        below = [k + "".join(f" ({os.path.basename(s)} only)" for s, t in sorted(EXCEPTIONS)
                             if t == k and side_of(s) == ("kit", kit)) for k in below]
        lines.append(f"| {kit} | {', '.join(below) if below else '—'} |")
    return "\n".join(lines)


def main():
    faults, graph = check(tracked_sources())
    if "--table" in sys.argv[1:]:
        print(table(graph))
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} include(s) against the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
