#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the shape of the include graph.

Libraries are listed bottom-up in the top-level CMakeLists.txt; each may include
only itself and the libraries before it (its tests may also include the shared
test support in testing/), and none includes the application in src/. The folders
of src/ include one another without a cycle.

    tools/include_graph.py [source root]

Prints every offending include and exits with 1 when there is one.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = (".cpp", ".hpp", ".h", ".cc")


def library_order(root):
    text = open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8").read()
    match = re.search(r"foreach\(dir ([^)]*)\)", text)
    if not match:
        sys.exit("include_graph: no foreach(dir ...) list in CMakeLists.txt")
    return [d for d in match.group(1).split() if d not in ("src", "ui")]


def unit_of(rel, libraries):
    """The folder a file belongs to: a library, testing, or a folder of src."""
    parts = rel.split("/")
    if parts[0] == "src":
        return "src/" + parts[1] if len(parts) > 2 else "src"
    if parts[0] == "testing":
        return "testing"
    for lib in sorted(libraries, key=len, reverse=True):
        if rel.startswith(lib + "/"):
            return lib
    return None


def include_unit(name, libraries):
    """The library a "corvane/<name>/..." include comes from."""
    parts = name.split("/")
    if len(parts) < 3 or parts[0] != "corvane":
        return None
    if parts[1] == "testing":
        return "testing"
    if parts[1] == "platform":
        return "platform/shell" if parts[2] == "shell" and len(parts) > 3 else "platform"
    lib = "corvane-" + parts[1]
    return lib if lib in libraries else None


def resolve(root, rel, name, unit, libraries):
    found = include_unit(name, libraries)
    if found:
        return found
    here = os.path.dirname(rel)
    bases = [here]
    if unit.startswith("src"):
        bases.append("src")
    elif unit in libraries:
        bases += [unit + "/src", unit + "/tests", unit + "/include"]
    for base in bases:
        path = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(root, path)):
            return unit_of(path, libraries)
    return None


def find_cycle(edges):
    state, stack = {}, []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                cycle = visit(nxt)
                if cycle:
                    return cycle
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(edges):
        if node not in state:
            cycle = visit(node)
            if cycle:
                return cycle
    return None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    libraries = library_order(root)
    rank = {lib: i for i, lib in enumerate(libraries)}
    faults, edges = [], {}
    for top in libraries + ["src", "testing"]:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if d not in ("node_modules", "build")]
            for file in files:
                if not file.endswith(SOURCES):
                    continue
                rel = os.path.relpath(os.path.join(folder, file), root)
                unit = unit_of(rel, libraries)
                if unit is None or (top != unit and not unit.startswith(top)):
                    continue
                text = open(os.path.join(root, rel), encoding="utf-8").read()
                for name in INCLUDE.findall(text):
                    target = resolve(root, rel, name, unit, libraries)
                    if target is None or target == unit:
                        continue
                    is_test = unit in rank and rel.startswith(unit + "/tests/")
                    # A library's tests are a program of their own above it.
                    edges.setdefault(unit + "/tests" if is_test else unit, set()).add(target)
                    if unit in rank:
                        if target == "testing" and is_test:
                            continue
                        if target not in rank or rank[target] > rank[unit]:
                            faults.append(f"{rel}: {unit} includes {name} of {target}")
                    elif unit == "testing" and target.startswith("src"):
                        faults.append(f"{rel}: testing includes {name} of {target}")
    cycle = find_cycle(edges)
    if cycle:
        faults.append("cycle between folders: " + " -> ".join(cycle))
    for fault in faults:
        print(fault)
    if not faults:
        print(f"include graph: {len(libraries)} libraries in order, no cycle")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
