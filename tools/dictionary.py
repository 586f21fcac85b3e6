#!/usr/bin/env python3
"""Converts the dictionary between its shipped form and an editable one.

The shipped form is two Windows-1250 files with CR LF after every line, line n of the one
belonging to line n of the other. Editing them side by side is error-prone, so:

  dictionary.py export DIR OUT.tsv   writes one UTF-8 line per entry: symbol TAB meaning
  dictionary.py import IN.tsv DIR    writes the two files back from such a TSV

A meaning's trailing blanks are kept; an entry with an empty symbol is a line starting with TAB.
"""
import sys
from pathlib import Path

SYMBOLS = "symbols.txt"
MEANINGS = "meanings.txt"


def read_lines(path):
    data = path.read_bytes().decode("cp1250")
    if not data.endswith("\r\n"):
        raise SystemExit(f"{path}: last line must end with CR LF")
    return data[:-2].split("\r\n")


def write_lines(path, lines):
    text = "".join(line + "\r\n" for line in lines)
    path.write_bytes(text.encode("cp1250"))


def export(directory, out):
    symbols = read_lines(Path(directory) / SYMBOLS)
    meanings = read_lines(Path(directory) / MEANINGS)
    if len(symbols) != len(meanings):
        raise SystemExit(f"{len(symbols)} symbols but {len(meanings)} meanings")
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        for symbol, meaning in zip(symbols, meanings):
            f.write(f"{symbol}\t{meaning}\n")


def import_(tsv, directory):
    symbols, meanings = [], []
    with open(tsv, encoding="utf-8", newline="\n") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.count("\t") != 1:
                raise SystemExit(f"{tsv}:{number}: expected one TAB")
            symbol, meaning = line.split("\t")
            symbols.append(symbol)
            meanings.append(meaning)
    write_lines(Path(directory) / SYMBOLS, symbols)
    write_lines(Path(directory) / MEANINGS, meanings)


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in ("export", "import"):
        raise SystemExit(__doc__)
    (export if sys.argv[1] == "export" else import_)(sys.argv[2], sys.argv[3])
