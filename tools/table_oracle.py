#!/usr/bin/env python3
"""Independent computation of a code table from the JSON of `projtool dump`.

Reads the project as the program loaded it (the dump shows it after the reader's repairs) and
counts by the rules of the table calculations, not by the program's code:

  usage: table_oracle.py DUMP.json [--calc N] [--agg] [--filter F.json]

Calculations: 1 absolute frequencies, 2 percentages per text, 3 percentages per code, 4
occurrence per text, 5 code intersections. Prints JSON in the form of `projtool table`: rows,
columns and every key with a value (cells and totals) with its value, label and passage count.
Percentages are IEEE doubles computed in the calculations' order of operations, labelled with
no decimals as C's printf rounds (half to even on the exact binary value, as Python's format
does). Standard library only.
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
    if args.calc not in (1, 2, 3, 4, 5):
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
        columns = tree_codes + ([MEMOS, IMPULSES] if args.calc != 5 else [])

    lookup = {"text": texts_by_title, "group": groups_by_name, "dialog": dialogs_by_name}
    if args.calc == 5:
        entries = intersections(project, rows, columns, args.agg, lookup)
        write(args, rows, columns, entries)
        return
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

    entries = {k: (v, p) for k, (v, p) in cells.items()}
    entries.update({k: (v, 0) for k, v in totals.items()})
    if args.calc == 1:
        entries = {k: (v, "%i" % v, p) for k, (v, p) in entries.items()}
    elif args.calc == 4:
        entries = occurrence(entries)
    else:
        entries = percentages(entries, args.calc == 2)
    write(args, rows, columns, entries)


def occurrence(entries):
    """A cell says only that its code occurs; totals count occurrences."""
    cells = {k for k in entries if k[0] >= 0 and k[1] >= 0}
    out = {k: (True, "Yes", entries[k][1]) for k in cells}
    for k in [k for k in entries if k not in cells]:
        c, r = k
        if c == -1 and r == -1:
            continue
        if c == -1:
            n = sum(1 for (cc, rr) in cells if rr == r)
        else:
            n = sum(1 for (cc, rr) in cells if cc == c)
        out[k] = (n, "%i" % n, 0)
    column_totals = [v for (c, r), (v, _, _) in out.items() if r == -1 and c >= 0]
    if column_totals:
        n = sum(column_totals)
        out[(-1, -1)] = (n, "%i" % n, 0)
    return out


def percentages(entries, per_text):
    """Per text: row totals and the grand total are 100, a cell is count * 100 / row total, a
    column total count / grand total * 100. Per code: column totals are 100, a cell is count /
    column total * 100, a row total count / grand total * 100."""
    share = {}
    grand = entries.get((-1, -1))
    if grand:
        share[(-1, -1)] = 100.0
    for (c, r), (v, p) in entries.items():
        if c >= 0 and r >= 0:
            total = entries.get((-1, r) if per_text else (c, -1))
            if total and total[0] > 0:
                share[(c, r)] = (float(v) * 100.0 / float(total[0]) if per_text
                                 else float(v) / float(total[0]) * 100.0)
        elif (c == -1) != (r == -1):
            if (c == -1) == per_text:  # the totals of the calculation's own axis
                share[(c, r)] = 100.0
            elif grand and grand[0] > 0:
                share[(c, r)] = float(v) / float(grand[0]) * 100.0
    out = {}
    for k, (v, p) in entries.items():
        if k not in share:
            out[k] = (v, "-", p)
        elif k == (-1, -1):
            out[k] = (share[k], "100%", p)
        else:
            out[k] = (share[k], format(share[k], ".0f") + "%" if share[k] > 0 else "-", p)
    return out


def memo_documents(owner):
    return owner.get("memos", [])


def text_documents(text):
    """A text, its memos and the memos of its comments."""
    docs = [text] + memo_documents(text)
    for comment in text.get("comments", []):
        docs += memo_documents(comment)
    return docs


def relevant_documents(project, rows, columns, lookup):
    """The documents whose codings intersect: the filter's texts (groups expanded) with their
    memos and comments' memos, its groups' memos, its dialogs' two texts and memos, its codes'
    memos; without rows every text and dialog of the project."""
    docs = []
    if not rows:
        for text in project["texts"]:
            docs += text_documents(text)
        dialogs = project["dialogs"]
    else:
        texts = [lookup["text"][n] for k, n in rows if k == "text"]
        for kind, name in rows:
            if kind == "group":
                group = lookup["group"][name]
                texts += [lookup["text"][m[5:]] for m in group["members"]
                          if m.startswith("text ") and m[5:] in lookup["text"]]
                docs += memo_documents(group)
        for text in texts:
            docs += text_documents(text)
        dialogs = [lookup["dialog"][n] for k, n in rows if k == "dialog"]
    for dialog in dialogs:
        for part in ("original", "dialogText"):
            if dialog.get(part):
                docs += text_documents(dialog[part])
        docs += memo_documents(dialog)
    codes_by_path = {c["path"]: c for c in project["codes"]}
    for column in columns:
        if column == MEMOS:
            docs += memo_documents(project["allMemos"])
        elif column == IMPULSES:
            docs += memo_documents(project["allAIMemos"])
        elif column in codes_by_path:
            docs += memo_documents(codes_by_path[column])
    unique = {}
    for doc in docs:
        unique[id(doc)] = doc
    return list(unique.values())


def ancestors(path):
    """A code's path and those of its ancestors, the code first."""
    parts = path.split(SEP)
    return [SEP.join(parts[:n]) for n in range(len(parts), 0, -1)]


def intersections(project, rows, columns, aggregation, lookup):
    """Per document, the borders of the counted codings (zero-length ones left out) sorted by
    position with closings first; a code stays open while one of its codings is; a code that
    opens counts once against every other open code (with aggregation: every selected pair of
    the two codes' ancestor paths, each pair once per opening)."""
    index = {code: i for i, code in enumerate(columns)}
    if not columns or (len(columns) == 1 and not aggregation):
        return {}
    cells = {}

    def increase(i, j):
        key = (min(i, j), max(i, j))
        cells[key] = cells.get(key, 0) + 1

    for doc in relevant_documents(project, rows, columns, lookup):
        borders = []
        for coding in doc.get("codings", []):
            code = coding["code"]
            if coding["length"] <= 0:
                continue
            path = ancestors(code) if aggregation else [code]
            if not any(p in index for p in path):
                continue
            borders.append((coding["start"], 1, code))
            borders.append((coding["start"] + coding["length"], 0, code))
        borders.sort(key=lambda b: (b[0], b[1]))
        open_codes = {}
        for position, opening, code in borders:
            if not opening:
                open_codes[code] -= 1
                if open_codes[code] == 0:
                    del open_codes[code]
                continue
            if code in open_codes:
                open_codes[code] += 1
                continue
            for other in open_codes:
                if not aggregation:
                    increase(index[other], index[code])
                    continue
                seen = set()
                for x in ancestors(other):
                    for y in ancestors(code):
                        pair = (min(x, y), max(x, y))
                        if pair in seen:
                            continue
                        seen.add(pair)
                        if x in index and y in index:
                            increase(index[x], index[y])
            open_codes[code] = 1
    entries = {k: (v, "%i" % v, 0) for k, v in cells.items()}
    grand = 0
    for i in range(len(columns)):
        total = sum(v for (a, b), v in cells.items() if a == i or b == i)
        if total > 0:
            entries[(-1, i)] = (total, "%i" % total, 0)
        grand += total
    if grand > 0:
        entries[(-1, -1)] = (grand, "%i" % grand, 0)
    return entries


def write(args, rows, columns, entries):
    keys = sorted(entries, key=lambda k: (k[1], k[0]))
    out = {
        "calculation": args.calc,
        "aggregation": args.agg,
        "rows": [{kind: name} for kind, name in rows],
        "columns": columns,
        "cells": [{"col": k[0], "row": k[1], "value": entries[k][0], "label": entries[k][1],
                   "passages": entries[k][2]} for k in keys],
    }
    json.dump(out, sys.stdout, ensure_ascii=False, indent=2)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
