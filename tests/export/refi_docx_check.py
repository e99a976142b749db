#!/usr/bin/python3
"""Checks the DOCX copies of the sources in a REFI-QDA archive (run by Debian's own Python,
which has python-docx).

usage: refi_docx_check.py ARCHIVE FOLDER

FOLDER holds the unpacked archive. Every "TextSource" and "Note" of project.qde must name a
".docx" copy beside its ".txt" copy ("richTextPath", same guid); every file entry of the
archive, the copies included, is deflated; python-docx opens the copy, and
its text equals the ".txt" text once white space and control characters are left out on both
sides (line ends, tabs and characters XML cannot carry are written differently in the two).
Prints one line per problem and, at the end, "checked N" with the number of copies read; exit
status 1 when there is any problem.
"""
import os
import sys
import xml.etree.ElementTree as ET
import zipfile

import docx

NS = {"q": "urn:QDA-XML:project:1.0"}


def letters(text):
    return "".join(c for c in text if not c.isspace() and ord(c) >= 0x20 and c != "\ufffd")


def main():
    archive, folder = sys.argv[1], sys.argv[2]
    problems = []
    methods = {i.filename: i.compress_type for i in zipfile.ZipFile(archive).infolist()}
    for name, method in sorted(methods.items()):
        if not name.endswith("/") and method != zipfile.ZIP_DEFLATED:
            problems.append(name + " is not deflated")
    root = ET.parse(os.path.join(folder, "project.qde")).getroot()
    owners = list(root.iterfind("q:Sources/q:TextSource", NS)) + list(
        root.iterfind("q:Notes/q:Note", NS))
    checked = 0
    for element in owners:
        plain = element.get("plainTextPath")
        rich = element.get("richTextPath")
        if rich is None:
            problems.append("no richTextPath beside " + plain)
            continue
        if rich != plain[:-len(".txt")] + ".docx":
            problems.append("richTextPath %s does not match %s" % (rich, plain))
            continue
        txt_entry = "sources/" + plain[len("internal://"):]
        docx_entry = "sources/" + rich[len("internal://"):]
        if docx_entry not in methods or txt_entry not in methods:
            problems.append("%s or %s is missing" % (docx_entry, txt_entry))
            continue
        with open(os.path.join(folder, txt_entry), encoding="utf-8") as f:
            expected = letters(f.read())
        try:
            document = docx.Document(os.path.join(folder, docx_entry))
        except Exception as e:  # any failure to read is the finding
            problems.append("python-docx cannot read %s: %s" % (docx_entry, e))
            continue
        found = letters("\n".join(p.text for p in document.paragraphs))
        if found != expected:
            problems.append("%s holds %r, the .txt %r" % (docx_entry, found, expected))
        checked += 1
    for p in problems:
        print(p)
    print("checked %d" % checked)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
