#!/usr/bin/env python3
"""Fails when a library of the program includes a header of a library it may not use, or names
in its code a class that only such a library defines (a forward declaration hides a use the
linker may never see: a pointer passed through).

Reads what the build writes: BUILD/libraries.txt ("library used" pairs) and
BUILD/library_files.txt ("library source" pairs). A header is the library's whose source of the
same name it is, else the library of the other files in its folder. Each library may include its
own headers and those of every library it uses, directly or through another; headers outside
every library (the tests', the resources' generated ones) are not checked.
"""
import re
import sys
from collections import defaultdict
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
DEFINITION = re.compile(r'^(?:class|struct)\s+(T\w+)\b[^;{]*\{', re.MULTILINE)
WORD = re.compile(r'\bT[A-Z]\w*')
COMMENT = re.compile(r'//.*$|/\*.*?\*/', re.MULTILINE | re.DOTALL)
STRING = re.compile(r'"(?:\\.|[^"\\])*"')


def main() -> int:
    build = Path(sys.argv[1] if len(sys.argv) > 1 else "build")
    root = Path(sys.argv[2] if len(sys.argv) > 2 else ".").resolve()
    uses = defaultdict(set)
    for line in (build / "libraries.txt").read_text().splitlines():
        if line.strip():
            library, used = line.split()
            uses[library].add(used)
    owner = {}
    folders = defaultdict(set)
    for line in (build / "library_files.txt").read_text().splitlines():
        if not line.strip():
            continue
        library, source = line.split(maxsplit=1)
        path = Path(source) if Path(source).is_absolute() else root / source
        path = path.resolve()
        owner[path] = library
        folders[path.parent].add(library)
    # Headers: by the source of the same name, else by the folder when one library has it.
    for header in root.rglob("*.h"):
        header = header.resolve()
        if header in owner or "build" in header.relative_to(root).parts[:1]:
            continue
        source = header.with_suffix(".cpp")
        if source in owner:
            owner[header] = owner[source]
        elif len(folders.get(header.parent, ())) == 1:
            owner[header] = next(iter(folders[header.parent]))

    def reachable(library):
        seen, todo = {library}, [library]
        while todo:
            for used in uses[todo.pop()]:
                if used not in seen:
                    seen.add(used)
                    todo.append(used)
        return seen

    texts = {path: path.read_text(encoding="utf-8", errors="replace") for path in owner}
    defined = defaultdict(set)
    for path, library in owner.items():
        if path.suffix == ".h":
            for name in DEFINITION.findall(texts[path]):
                defined[name].add(library)

    wrong = []
    for path, library in sorted(owner.items()):
        allowed = reachable(library)
        text = texts[path]
        for included in INCLUDE.findall(text):
            target = (root / included).resolve()
            their = owner.get(target)
            if their is not None and their not in allowed:
                wrong.append(f"{path.relative_to(root)} ({library}) includes {included} ({their})")
        code = STRING.sub('""', COMMENT.sub("", text))
        for name in sorted(set(WORD.findall(code))):
            theirs = defined.get(name)
            if theirs and not theirs & allowed:
                wrong.append(f"{path.relative_to(root)} ({library}) names {name} "
                             f"({', '.join(sorted(theirs))})")
    for line in wrong:
        print(line, file=sys.stderr)
    if not wrong:
        print(f"{len(owner)} files of {len(set(owner.values()))} libraries include and name only what they may")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
