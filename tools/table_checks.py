#!/usr/bin/env python3
"""Cheap checks of a code table in the JSON form of `projtool table`, beside the oracle:

  table_checks.py TABLE.json                    the table's own invariants
  table_checks.py TABLE.json OTHER.json         also: OTHER is TABLE with rows and columns
                                                in another order
  table_checks.py --reversed-filter TABLE.json  prints a filter with TABLE's rows and columns
                                                in reverse order

Invariants: percentages per text sum to 100 over each row's cells, per code over each column's
(within 1e-9); an intersection table stores each pair once, and a code's total is the sum of
its row with the diagonal once. Prints each violation and exits with 1 when there is one.
Standard library only.
"""
import json
import sys


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def invariants(table):
    problems = []
    cells = {(c["col"], c["row"]): c["value"] for c in table["cells"]}
    calc = table["calculation"]
    if calc in (2, 3):
        sums = {}
        for (c, r), v in cells.items():
            if c >= 0 and r >= 0:
                k = r if calc == 2 else c
                sums[k] = sums.get(k, 0.0) + v
        for k, s in sums.items():
            if abs(s - 100.0) > 1e-9:
                problems.append("%s %d sums to %r" % ("row" if calc == 2 else "column", k, s))
    if calc == 5:
        for (c, r) in cells:
            if c >= 0 and r >= 0 and c > r:
                problems.append("pair (%d, %d) not stored once" % (c, r))
        for i in range(len(table["columns"])):
            s = sum(v for (c, r), v in cells.items() if c >= 0 and (c == i or r == i))
            if cells.get((-1, i), 0) != s:
                problems.append("total of %d is %r, its row sums to %r" % (i, cells.get((-1, i)), s))
    return problems


def names(table):
    rows = [json.dumps(r, sort_keys=True) for r in table["rows"]]
    return rows, table["columns"]


def permutation(a, b):
    """Every key of a has the same value and label in b under the rows' and columns' names."""
    problems = []
    rows_a, cols_a = names(a)
    rows_b, cols_b = names(b)
    if sorted(rows_a) != sorted(rows_b) or sorted(cols_a) != sorted(cols_b):
        return ["the two tables have different rows or columns"]
    if sorted(cols_a) != sorted(set(cols_a)) or sorted(rows_a) != sorted(set(rows_a)):
        return ["names repeat"]
    intersection = a["calculation"] == 5
    col = lambda i: -1 if i == -1 else cols_b.index(cols_a[i])
    row = lambda i: -1 if i == -1 else (col(i) if intersection else rows_b.index(rows_a[i]))
    cells_b = {(c["col"], c["row"]): c for c in b["cells"]}
    if len(cells_b) != len(a["cells"]):
        problems.append("%d keys against %d" % (len(a["cells"]), len(cells_b)))
    for cell in a["cells"]:
        key = (col(cell["col"]), row(cell["row"]))
        if intersection and key[0] > key[1]:
            key = (key[1], key[0])
        other = cells_b.get(key)
        if other is None or other["value"] != cell["value"] or other["label"] != cell["label"]:
            problems.append("%r -> %r: %r != %r" % ((cell["col"], cell["row"]), key, cell, other))
    return problems


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--reversed-filter":
        table = load(sys.argv[2])
        json.dump({"rows": table["rows"][::-1], "codes": table["columns"][::-1]}, sys.stdout,
                  ensure_ascii=False)
        return 0
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    table = load(sys.argv[1])
    problems = invariants(table)
    if len(sys.argv) == 3:
        problems += permutation(table, load(sys.argv[2]))
    for line in problems[:50]:
        print(line)
    if problems:
        print("%d problem(s)" % len(problems))
        return 1
    print("checked %d keys" % len(table["cells"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
