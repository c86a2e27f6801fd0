#!/usr/bin/env python3
"""Checks that the code's dependencies follow the layer order written in docs/ARCHITECTURE.md.

Reads every #include "..." line of the program's sources and every add_library and
target_link_libraries line of its CMake files, and fails (status 1) on
  - an include or a link that points up the order or sideways (a folder may use only folders on
    the lines below its own; folders on one line do not use each other),
  - a platform layer (engine/platform/...) used by anything but app/ and another platform layer,
  - a folder of the program that the order does not list,
  - a cycle among the program's libraries.
Tests and benchmarks are not checked: they may use anything.

Usage: check-layers.py [--root DIR] [--add-include FILE:HEADER]... [--add-link TARGET:TARGET]...
The --add options pretend one more include or link line (used to test the check itself).
"""
import argparse
import os
import re
import sys

TOP_FOLDERS = ("engine", "restaurant", "ads", "backend", "audio_diag", "services", "scene", "bot", "app")
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def module_of(path):
    """The folder a file or header belongs to: engine/X, engine/platform/X, or a top folder."""
    parts = path.replace("\\", "/").split("/")
    if parts[0] not in TOP_FOLDERS:
        return None
    if parts[0] == "engine":
        if len(parts) < 3:
            return "engine"
        if parts[1] == "platform":
            return "/".join(parts[:3]) if len(parts) > 3 else "engine/platform"
        return "/".join(parts[:2])
    return parts[0]


def read_order(root):
    """The lines of the fenced block under "## Layers", top first, each a list of folders."""
    text = open(os.path.join(root, "docs", "ARCHITECTURE.md"), encoding="utf-8").read()
    m = re.search(r"^## Layers\n.*?^```\n(.*?)^```", text, re.S | re.M)
    if not m:
        sys.exit("check-layers: docs/ARCHITECTURE.md has no '## Layers' section with a fenced list")
    order = []
    for line in m.group(1).splitlines():
        names = line.split("#", 1)[0].split()
        if names:
            order.append(names)
    return order


def program_files(root, endings, names=()):
    for top in TOP_FOLDERS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for f in sorted(files):
                if f.endswith(endings) or f in names:
                    yield os.path.relpath(os.path.join(folder, f), root).replace(os.sep, "/")


def includes(root, extra):
    for rel in program_files(root, SOURCE_ENDINGS):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if m:
                    yield rel, number, m.group(1)
    for rel, header in extra:
        yield rel, 0, header


def cmake_commands(text, command):
    """The argument lists of every call of command (multi-line calls joined, comments dropped)."""
    text = re.sub(r"#[^\n]*", "", text)
    for m in re.finditer(r"\b" + command + r"\s*\(([^)]*)\)", text):
        yield m.group(1).split()


def links(root, extra):
    targets = {}  # library -> folder of the file that defines it
    calls = []
    for rel in program_files(root, (".cmake",), ("CMakeLists.txt",)):
        text = open(os.path.join(root, rel), encoding="utf-8").read()
        folder = module_of(os.path.dirname(rel) + "/x")
        for args in cmake_commands(text, "add_library"):
            if args and not args[0].startswith("$"):
                targets.setdefault(args[0], folder)
        for args in cmake_commands(text, "target_link_libraries"):
            if args:
                calls.append((rel, args[0], [a for a in args[1:] if a not in ("PUBLIC", "PRIVATE", "INTERFACE")]))
    for user, used in extra:
        calls.append(("(added)", user, [used]))
    edges = {}
    for rel, user, used in calls:
        if user in targets:
            edges.setdefault(user, [])
            edges[user] += [(rel, t) for t in used if t in targets]
    return targets, edges


def find_cycle(edges):
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for _, nxt in edges.get(node, []):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--add-include", action="append", default=[], metavar="FILE:HEADER")
    parser.add_argument("--add-link", action="append", default=[], metavar="TARGET:TARGET")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    order = read_order(root)
    rank = {}  # folder -> height of its line (higher = further up)
    for i, line in enumerate(order):
        for name in line:
            rank[name] = len(order) - i
    problems = []

    def check(user, used, where, kind):
        """Appends a problem when user may not use used."""
        if user == used:
            return
        for name in (user, used):
            if name not in rank:
                problems.append("%s: folder %s is not in the layer order of docs/ARCHITECTURE.md" % (where, name))
                return
        if rank[used] >= rank[user]:
            side = "sits below" if rank[used] > rank[user] else "sits beside"
            problems.append("upward %s: %s (%s %s %s)" % (kind, where, user, side, used))
        elif used.startswith("engine/platform/") and user != "app" and not user.startswith("engine/platform/"):
            problems.append("platform %s: %s (only app/ uses a platform layer)" % (kind, where))

    extra_includes = [tuple(a.split(":", 1)) for a in args.add_include]
    for rel, number, header in includes(root, extra_includes):
        used = module_of(header)
        if used is not None:
            check(module_of(rel), used, "%s:%d includes %s" % (rel, number, header), "include")

    targets, edges = links(root, [tuple(a.split(":", 1)) for a in args.add_link])
    for user, used_list in sorted(edges.items()):
        for rel, used in used_list:
            check(targets[user], targets[used], "%s links %s in %s" % (user, used, rel), "link")
    cycle = find_cycle(edges)
    if cycle:
        problems.append("link cycle: " + " -> ".join(cycle))

    for p in problems:
        print("check-layers: " + p)
    if problems:
        return 1
    print("check-layers: %d folders on %d lines; no include or link against the order, no link cycle"
          % (len(rank), len(order)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
