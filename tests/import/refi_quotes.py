#!/usr/bin/python3
"""Compares the codings of an imported REFI-QDA archive with the archive's own texts.

usage: refi_quotes.py ARCHIVE.qdpx DUMP.json

Takes each coded selection's text from the archive's plain-text source, counting UTF-16 units
after the byte order mark (invalid UTF-8 decoded with errors="replace"), with every CR LF, CR and LF as one paragraph sign (a coding does not
begin or end with a paragraph sign: the program trims them off), and checks that
the dump (projtool dump --quotes) holds exactly these codings: per text, the code path and the
quote. Prints one line of counts on success; exits 1 with the differences otherwise.
"""
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = "{urn:QDA-XML:project:1.0}"
SEP = " \u2014 "

archive, dump_path = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(archive) as z:
    names = {n.lower(): n for n in z.namelist()}
    root = ET.fromstring(z.read(names["project.qde"]))
    paths = {}

    def walk(element, prefix):
        for code in element.findall(NS + "Code"):
            path = prefix + code.get("name")
            paths[code.get("guid").lower()] = path
            walk(code, path + SEP)

    walk(root.find(NS + "CodeBook/" + NS + "Codes"), "")
    expected = []
    for source in root.iter(NS + "TextSource"):
        entry = source.get("plainTextPath").replace("internal://", "sources/").lower()
        raw = z.read(names[entry])
        if raw.startswith(b"\xef\xbb\xbf"):
            raw = raw[3:]
        units = raw.decode("utf-8", errors="replace").encode("utf-16-le")
        for sel in source.findall(NS + "PlainTextSelection"):
            start, end = int(sel.get("startPosition")), int(sel.get("endPosition"))
            text = units[2 * start : 2 * end].decode("utf-16-le", errors="surrogatepass")
            text = re.sub("\r\n|\r|\n", "\u2029", text).strip("\u2029")
            for coding in sel.findall(NS + "Coding"):
                code = paths[coding.find(NS + "CodeRef").get("targetGUID").lower()]
                expected.append((source.get("name"), code, text))

dump = json.load(open(dump_path, encoding="utf-8"))
actual = []
for text in dump["texts"]:
    for coding in text["codings"]:
        actual.append((text["title"], coding["code"], coding["quote"]))

if sorted(expected) != sorted(actual):
    missing = sorted(set(expected) - set(actual))[:5]
    extra = sorted(set(actual) - set(expected))[:5]
    print("differ: %d expected, %d imported\nmissing: %r\nextra: %r"
          % (len(expected), len(actual), missing, extra))
    sys.exit(1)
print("%d codings equal" % len(actual))
