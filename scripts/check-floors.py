#!/usr/bin/env python3
"""Fails when an include of src/ climbs a floor or folders include each other.

Usage: check-floors.py SRC_DIR

Each folder of src/ is a floor and a library; it may include its own files and those of the folders
below it, as FLOORS lists them (and what those list in turn). The libraries are linked in this order.
"""

import re
import sys
from pathlib import Path

FLOORS = {
    "model": [],
    "files": ["model"],
    "desktop": ["files", "model"],
    "jetreader": ["files"],
    "document": ["desktop", "files", "model"],
    "listing": ["document"],
    "selected": ["store", "print", "listing", "document"],
    "print": ["document"],
    "store": ["listing", "document"],
    "app": ["store", "selected", "print", "listing", "document"],
    "desktop/qt": ["desktop", "model"],
    "print/qt": ["desktop/qt", "desktop", "model"],
    "ui": ["app", "desktop/qt", "print/qt"],
}
# Includes of these name no folder of src/ (the window's XPM pictures come from resources/).
OUTSIDE = ("images/",)

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def below(folder, seen=None):
    seen = set() if seen is None else seen
    for lower in FLOORS[folder]:
        if lower not in seen:
            seen.add(lower)
            below(lower, seen)
    return seen


def folder_of(path):
    """The floor a path (relative to src/) lies on: the longest folder that holds it."""
    best = None
    for folder in FLOORS:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def cycles(graph):
    found, state, stack = [], {}, []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                found.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    src = Path(sys.argv[1])
    faults = []
    graph = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".h", ".cpp"}:
            continue
        relative = path.relative_to(src).as_posix()
        own = folder_of(relative)
        if own is None:
            faults.append(f"src/{relative}: lies in no floor (give its folder a place in check-floors.py)")
            continue
        allowed = below(own) | {own}
        for included in INCLUDE.findall(path.read_text(errors="replace")):
            if included.startswith(OUTSIDE):
                continue
            other = folder_of(included)
            if other is None:
                faults.append(f"src/{relative}: includes \"{included}\", which lies in no floor")
                continue
            if other != own:
                graph.setdefault(own, set()).add(other)
            if other not in allowed:
                faults.append(f"src/{relative}: includes \"{included}\": {other}/ is not below {own}/")
    for loop in cycles(graph):
        faults.append("folders include each other: " + " -> ".join(f"{f}/" for f in loop))
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
