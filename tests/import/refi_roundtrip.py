#!/usr/bin/python3
"""Compares the dump of a project (projtool dump) with the dump of its REFI-QDA export imported
again, leaving out only what the exchange format does not carry.

usage: refi_roundtrip.py BEFORE.json AFTER.json

Not carried: persons as entities (their names per document and the ranges of their turns come
back through speaker detection and are compared; their memos and dates are not), other meta
information and its ranges, media references and time offsets,
group members other than texts, the project's own memo, dates of codes, groups and group memos
(the format gives them none). Everything else must be equal: texts with their content, paragraph starts,
styles, timestamps, codings and comments, memos, codes and colours. Prints "equal" or the first
differences, exiting 1.
"""
import json
import sys


def strip(dump):
    # Speakers come back by name through detection; nothing else of a person is carried.
    dump["persons"] = sorted((p["name"], p["document"]) for p in dump.get("persons", []))
    dump.pop("metaInfos", None)
    dump.pop("allMemos", None)
    dump.pop("allAIMemos", None)
    counts = dump.get("counts", {})
    counts.pop("metaInfos", None)
    for code in dump.get("codes", []):
        code.pop("created", None)
        code.pop("modified", None)
    for text in dump.get("texts", []):
        for key in ("media", "timeOffset", "persons"):
            text.pop(key, None)
        # A speaker's turns come back as detected: each from its marker to where it ended.
        turns = []
        for r in text.get("ranges", []):
            if not r.get("metaInfo", "").startswith("person "):
                continue
            turns.append((r["metaInfo"], r["start"], r["start"] + r["length"]))
        text["ranges"] = turns
    for group in dump.get("groups", []):
        group.pop("created", None)
        group.pop("modified", None)
        group["members"] = [m for m in group["members"] if m.startswith("text ")]
        for memo in group.get("memos", []):  # a set's description carries no dates
            memo.pop("created", None)
            memo.pop("modified", None)
    return dump


before = strip(json.load(open(sys.argv[1], encoding="utf-8")))
after = strip(json.load(open(sys.argv[2], encoding="utf-8")))
if before == after:
    print("equal")
    sys.exit(0)
for key in before:
    if before[key] != after.get(key):
        print("%s differs:\n  %s\n  %s" % (key, json.dumps(before[key])[:800],
                                           json.dumps(after.get(key))[:800]))
sys.exit(1)
