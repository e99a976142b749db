#!/usr/bin/env python3
"""Checks an extracted REFI-QDA archive against what the test expected.

usage: refi_check.py FOLDER EXPECTED.json

FOLDER holds the unpacked archive. EXPECTED lists selections as
{"owner": source name or note text start, "code": code name or null, "text": exported text}.
Every selection's text is read from the .txt entry at its positions counted in UTF-16 code
units; each must match one expected entry, and every expected entry must be found.
Also checked: every internal:// path names an entry; .txt entries are UTF-8 without BOM and
hold no CR. Prints one line per problem; exit status 1 when there is any.
"""
import json
import os
import sys
import xml.etree.ElementTree as ET

NS = {"q": "urn:QDA-XML:project:1.0"}


def utf16_slice(text, start, end):
    units = text.encode("utf-16-le")
    return units[2 * start:2 * end].decode("utf-16-le", errors="strict")


def main():
    folder, expected_file = sys.argv[1], sys.argv[2]
    with open(expected_file, encoding="utf-8") as f:
        expected = json.load(f)
    problems = []
    root = ET.parse(os.path.join(folder, "project.qde")).getroot()
    codes = {c.get("guid"): c.get("name") for c in root.iter("{urn:QDA-XML:project:1.0}Code")}

    def read_source(element):
        path = element.get("plainTextPath")
        if not path.startswith("internal://"):
            problems.append("not an internal path: " + path)
            return None
        for attribute in ("plainTextPath", "richTextPath"):
            value = element.get(attribute)
            if value is not None:
                entry = os.path.join(folder, "sources", value[len("internal://"):])
                if not os.path.isfile(entry):
                    problems.append("missing entry for " + value)
        with open(os.path.join(folder, "sources", path[len("internal://"):]), "rb") as f:
            data = f.read()
        if data.startswith(b"\xef\xbb\xbf"):
            problems.append("byte-order mark in " + path)
        if b"\r" in data:
            problems.append("carriage return in " + path)
        return data.decode("utf-8")

    found = []
    owners = [(s, s.get("name")) for s in root.iterfind("q:Sources/q:TextSource", NS)]
    for note in root.iterfind("q:Notes/q:Note", NS):
        owners.append((note, None))
    for element, name in owners:
        text = read_source(element)
        if text is None:
            continue
        if name is None:
            name = "note:" + text[:10]
        for selection in element.iterfind("q:PlainTextSelection", NS):
            start = int(selection.get("startPosition"))
            end = int(selection.get("endPosition"))
            coding = selection.find("q:Coding/q:CodeRef", NS)
            code = codes.get(coding.get("targetGUID")) if coding is not None else None
            found.append({"owner": name, "code": code, "text": utf16_slice(text, start, end)})

    remaining = list(expected)
    for item in found:
        if item in remaining:
            remaining.remove(item)
        else:
            problems.append("unexpected selection: " + json.dumps(item, ensure_ascii=False))
    for item in remaining:
        problems.append("expected selection not found: " + json.dumps(item, ensure_ascii=False))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
