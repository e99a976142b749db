#!/usr/bin/python3
"""Writes a REFI-QDA archive with one text source of given bytes and a coded selection over
every word of the text as Python decodes it with errors="replace", for the import tests.

usage: make_refi_text.py OUT.qdpx HEX

Positions count UTF-16 units of that decoding after a byte order mark (the oracle for texts
with invalid UTF-8); each
selection's name is left empty, so only the positions say where a coding lies.
"""
import re
import sys
import zipfile

out, data = sys.argv[1], bytes.fromhex(sys.argv[2])
text = data.decode("utf-8", errors="replace")
if text.startswith("\ufeff"):
    text = text[1:]  # positions count after the byte order mark


def units(s):
    return len(s.encode("utf-16-le")) // 2


selections = []
for i, match in enumerate(re.finditer(r"\S+", text)):
    start, end = units(text[: match.start()]), units(text[: match.end()])
    selections.append(
        '<PlainTextSelection guid="00000000-0000-4000-8000-1%011d" startPosition="%d" '
        'endPosition="%d"><Coding guid="00000000-0000-4000-8000-2%011d"><CodeRef '
        'targetGUID="00000000-0000-4000-8000-000000000001"/></Coding></PlainTextSelection>'
        % (i, start, end, i))
qde = (
    '<?xml version="1.0" encoding="utf-8"?><Project xmlns="urn:QDA-XML:project:1.0" name="t">'
    '<CodeBook><Codes><Code guid="00000000-0000-4000-8000-000000000001" name="W" '
    'isCodable="true"/></Codes></CodeBook><Sources><TextSource '
    'guid="00000000-0000-4000-8000-000000000002" name="T" '
    'plainTextPath="internal://00000000-0000-4000-8000-000000000002.txt">'
    + "".join(selections) + "</TextSource></Sources></Project>")
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("project.qde", qde)
    z.writestr("sources/00000000-0000-4000-8000-000000000002.txt", data)
