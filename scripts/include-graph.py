#!/usr/bin/env python3
"""Prints which src/ folders include which, and fails when the folders form a circle.

A folder is the first path component below src/ (platform/ and shell/ count as one each).
"""
import pathlib
import re
import sys

SRC = pathlib.Path(__file__).resolve().parent.parent / "src"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(relative: str) -> str:
    return relative.split("/", 1)[0]


def edges():
    graph = {}
    for path in sorted(SRC.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        source = folder_of(path.relative_to(SRC).as_posix())
        graph.setdefault(source, set())
        for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            target = folder_of(included)
            if target != source and (SRC / included).exists():
                graph[source].add(target)
    return graph


def find_circle(graph):
    state, stack = {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    graph = edges()
    for source in sorted(graph):
        print(f"{source:10} -> {', '.join(sorted(graph[source])) or '(nothing)'}")
    circle = find_circle(graph)
    if circle:
        print("circle: " + " -> ".join(circle), file=sys.stderr)
        return 1
    print("no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
