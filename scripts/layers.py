#!/usr/bin/env python3
"""Prints which of the program's libraries uses which, lowest first, and fails on a cycle.

Reads the list the build writes (BUILD/libraries.txt: one "library used" pair a line).
"""
import sys


def main() -> int:
    path = sys.argv[1] if len(sys.argv) > 1 else "build/libraries.txt"
    uses: dict[str, set[str]] = {}
    with open(path, encoding="utf-8") as pairs:
        for line in pairs:
            if not line.strip():
                continue
            library, used = line.split()
            uses.setdefault(library, set()).add(used)
            uses.setdefault(used, set())
    # Kahn's order: a library comes once everything it uses has come.
    order: list[str] = []
    left = {library: set(used) for library, used in uses.items()}
    while left:
        ready = sorted(library for library, used in left.items() if not used)
        if not ready:
            print("a cycle among: " + ", ".join(sorted(left)), file=sys.stderr)
            return 1
        for library in ready:
            order.append(library)
            del left[library]
        for used in left.values():
            used.difference_update(ready)
    for library in order:
        used = ", ".join(u for u in order if u in uses[library])
        print(f"{library:24} uses {used or '(no library of ours)'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
