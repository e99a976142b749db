#!/usr/bin/env python3
"""Compares two code tables in the JSON form of `projtool table` (for example the oracle's and
the program's): the rows, the columns and every key with its value, label and passage count.

  usage: compare_tables.py EXPECTED.json ACTUAL.json

Prints each difference and exits with 1 when there is one, 0 otherwise.
"""
import json
import sys


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: compare_tables.py EXPECTED.json ACTUAL.json")
    expected, actual = load(sys.argv[1]), load(sys.argv[2])
    differences = []
    for key in ("calculation", "aggregation", "rows", "columns"):
        if expected.get(key) != actual.get(key):
            differences.append("%s: %r != %r" % (key, expected.get(key), actual.get(key)))
    cells = lambda t: {(c["col"], c["row"]): c for c in t.get("cells", [])}
    a, b = cells(expected), cells(actual)
    for key in sorted(set(a) | set(b)):
        x, y = a.get(key), b.get(key)
        if x is None or y is None:
            differences.append("%s: only in %s" % (key, "expected" if y is None else "actual"))
            continue
        for field in ("value", "label", "passages"):
            vx, vy = x.get(field), y.get(field)
            # Percentages are compared exactly: both sides compute them in the same order of
            # operations, and the program writes them with 17 significant digits.
            # A boolean (occurrence) never equals a number.
            same = (type(vx) is bool) == (type(vy) is bool) and vx == vy
            if not same:
                differences.append("%s %s: %r != %r" % (key, field, vx, vy))
    for line in differences[:50]:
        print(line)
    if differences:
        print("%d difference(s)" % len(differences))
        return 1
    print("no difference (%d keys)" % len(a))
    return 0


if __name__ == "__main__":
    sys.exit(main())
