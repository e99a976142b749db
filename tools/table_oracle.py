#!/usr/bin/env python3
"""Independent computation of a code table from the JSON of `projtool dump`.

Reads the project as the program loaded it (the dump shows it after the reader's repairs) and
counts by the rules of the table calculations, not by the program's code:

  usage: table_oracle.py DUMP.json [--calc 1] [--agg] [--filter F.json]

Prints JSON in the form of `projtool table`: rows, columns and every key with a value (cells
and totals) with its value, label and passage count. Standard library only.
"""
import argparse
import json
import sys

SEP = " \u2014 "  # between the names of a code path
MEMOS = "<memos>"
IMPULSES = "<ai impulses>"


def document_codings(doc):
    """The codings of a document, then those in the memos of each comment, then those in the
    document's own memos (a text's memos; dialog documents have none of their own here)."""
    result = [c["code"] for c in doc.get("codings", [])]
    for comment in doc.get("comments", []):
        for memo in comment.get("memos", []):
            result += [c["code"] for c in memo.get("codings", [])]
    for memo in doc.get("memos", []):
        result += [c["code"] for c in memo.get("codings", [])]
    return result


def row_documents(kind, item, texts_by_title):
    """The documents whose comments belong to a row."""
    if kind == "text":
        return [item]
    if kind == "group":
        return [texts_by_title[m[5:]] for m in item["members"] if m.startswith("text ")
                and m[5:] in texts_by_title]
    return [d for d in (item.get("original"), item.get("dialogText")) if d]


def row_codings(kind, item, texts_by_title):
    if kind == "text":
        return document_codings(item)
    if kind == "group":
        result = []
        for text in row_documents(kind, item, texts_by_title):
            result += document_codings(text)
        return result
    result = []
    for doc in row_documents(kind, item, texts_by_title):
        result += document_codings(doc)
    for memo in item.get("memos", []):
        result += [c["code"] for c in memo.get("codings", [])]
    return result


def memo_cell(kind, item, texts_by_title, impulses):
    """(count, passages): memos (or AI impulses) on the comments of the row's documents."""
    if impulses and kind == "dialog":
        return 0, 0
    count = passages = 0
    for doc in row_documents(kind, item, texts_by_title):
        for comment in doc.get("comments", []):
            if impulses and comment["kind"] != "ai":
                continue
            wanted = "impulse" if impulses else "memo"
            n = sum(1 for m in comment.get("memos", []) if m["kind"] == wanted)
            if n:
                count += n
                passages += 1
    return count, passages


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dump")
    parser.add_argument("--calc", type=int, default=1)
    parser.add_argument("--agg", action="store_true")
    parser.add_argument("--filter")
    args = parser.parse_args()
    if args.calc != 1:
        sys.exit("table_oracle: calculation %d is not known" % args.calc)
    with open(args.dump, encoding="utf-8") as f:
        project = json.load(f)

    texts_by_title = {t["title"]: t for t in project["texts"]}
    groups_by_name = {g["name"]: g for g in project["groups"]}
    dialogs_by_name = {d["name"]: d for d in project["dialogs"]}
    tree_codes = [c["path"] for c in project["codes"] if c["inTree"]]

    if args.filter:
        with open(args.filter, encoding="utf-8") as f:
            wanted = json.load(f)
        rows = []
        for entry in wanted.get("rows", []):
            (kind, name), = entry.items()
            rows.append((kind, name))
        # the table takes texts, then groups, then dialogs
        rows = ([r for r in rows if r[0] == "text"] + [r for r in rows if r[0] == "group"] +
                [r for r in rows if r[0] == "dialog"])
        columns = list(wanted.get("codes", []))
    else:
        rows = ([("text", t["title"]) for t in project["texts"]] +
                [("group", g["name"]) for g in project["groups"]] +
                [("dialog", d["name"]) for d in project["dialogs"]])
        columns = tree_codes + [MEMOS, IMPULSES]

    lookup = {"text": texts_by_title, "group": groups_by_name, "dialog": dialogs_by_name}
    cells = {}
    for r, (kind, name) in enumerate(rows):
        item = lookup[kind][name]
        counts = {}
        for code in row_codings(kind, item, texts_by_title):
            counts[code] = counts.get(code, 0) + 1
        for c, column in enumerate(columns):
            if column in (MEMOS, IMPULSES):
                value, passages = memo_cell(kind, item, texts_by_title, column == IMPULSES)
            else:
                value = counts.get(column, 0)
                if args.agg:
                    value += sum(n for code, n in counts.items()
                                 if code.startswith(column + SEP))
                passages = value
            if value > 0:
                cells[(c, r)] = (value, passages)

    totals = {}
    for r in range(len(rows)):
        s = sum(v for (c, rr), (v, _) in cells.items() if rr == r)
        if s > 0:
            totals[(-1, r)] = s
    column_totals = 0
    for c in range(len(columns)):
        s = sum(v for (cc, r), (v, _) in cells.items() if cc == c)
        if s > 0:
            totals[(c, -1)] = s
            column_totals += 1
    if column_totals:
        totals[(-1, -1)] = sum(v for (c, r), v in totals.items() if r == -1)

    entries = [(k, v, p) for k, (v, p) in cells.items()] + [(k, v, 0) for k, v in totals.items()]
    entries.sort(key=lambda e: (e[0][1], e[0][0]))
    out = {
        "calculation": args.calc,
        "aggregation": args.agg,
        "rows": [{kind: name} for kind, name in rows],
        "columns": columns,
        "cells": [{"col": k[0], "row": k[1], "value": v, "label": "%i" % v, "passages": p}
                  for k, v, p in entries],
    }
    json.dump(out, sys.stdout, ensure_ascii=False, indent=2)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
