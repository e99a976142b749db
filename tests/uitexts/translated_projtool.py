#!/usr/bin/python3
"""What projtool writes for a user of a translated language (--language ID): the workbook's two
sheets carry the language table's names (German, French, Spanish), a REFI-QDA import names a
text it cannot import after the language's prefix, and a merge stores its German origin line
in the project, where it stays when an English user loads and saves the project again.

usage: translated_projtool.py PROJTOOL UITEXTS_SOURCE_FOLDER WORKDIR
"""
import os
import re
import subprocess
import sys
import zipfile

import openpyxl

projtool, tables, work = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(work, exist_ok=True)
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)
    return condition


def tool(*args, errors=False):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    env.pop("LANGUAGE", None)
    done = subprocess.run([projtool] + list(args), env=env, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("projtool %s failed: %s" % (" ".join(args), done.stderr.strip()))
    return done.stderr if errors else done.stdout


def text(language, key):
    """A language table's text of a key, read from its source (\\n read as a line break,
    \\u escapes as their characters)."""
    source = os.path.join(tables, "UiTexts%s.cpp" % language.capitalize())
    found = re.search(r'\{u"%s",\s*u"((?:[^"\\]|\\.)*)"\}' % re.escape(key),
                      open(source, encoding="utf-8").read())
    if not found:
        sys.exit("the %s table has no text for %s" % (language, key))
    return re.sub(r"\\u([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)),
                  found.group(1)).replace("\\n", "\n").replace('\\"', '"')


def german(key):
    return text("de", key)


def path(name):
    return os.path.join(work, name)


for name, seed in (("target.kaproject", "3"), ("generated.kaproject", "5")):
    tool("generate", path(name), "--texts", "3", "--words", "120", "--codes", "4",
         "--codings", "12", "--seed", seed)

# The workbook of each language's user; the names are ones the workbook accepts, so none falls
# back to a default name.
for language in ("de", "fr", "es", "tr", "pt"):
    book = path("book-%s.xlsx" % language)
    tool("--language", language, "xlsx", path("target.kaproject"), book)
    names = openpyxl.load_workbook(book).sheetnames
    check(names == [text(language, "EXCEL_DIST_SHEET"), text(language, "EXCEL_CODING_SHEET")],
          "%s: the sheets are named as the table says: %s" % (language, names))
# The Portuguese names use all 31 characters a sheet name may have: none is shortened.
check(openpyxl.load_workbook(path("book-pt.xlsx")).sheetnames
      == ["Frequências absolutas de código", "Codificações de todos os textos"],
      "pt: both sheet names with their 31 characters")

# A REFI-QDA archive with one text whose content is missing: the warning line is the language's
# prefix followed directly by the text's name.
with zipfile.ZipFile(path("missing.qdpx"), "w") as archive:
    archive.writestr("project.qde", """<?xml version="1.0" encoding="utf-8"?>
<Project xmlns="urn:QDA-XML:project:1.0" name="t"><Sources>
<TextSource guid="1b3a6c4e-0f2a-4d5e-9a8b-000000000001" name="Lost Text"
 plainTextPath="internal://none.txt"/>
<TextSource guid="1b3a6c4e-0f2a-4d5e-9a8b-000000000002" name="Good">
<PlainTextContent>ok</PlainTextContent></TextSource></Sources></Project>""")
for language, prefix in (("de", "Text konnte nicht importiert werden: "),
                         ("fr", "Impossible d'importer le texte : "),
                         ("es", "No se pudo importar el texto: "),
                         ("tr", "Metin içe aktarılamadı: "),
                         ("pt", "Não foi possível importar o texto: ")):
    warnings = tool("--language", language, "refi-import", path("missing.qdpx"),
                    path("imported-%s.kaproject" % language), errors=True)
    check("projtool: warning: " + prefix + "Lost Text\n" in warnings,
          "%s: the warning names the text after the prefix: %r" % (language, warnings))

# Both generated projects give "Code 1" the same memo; the source's memo gets other words, so
# that the merge takes them over into the target's memo behind the origin line.
source = open(path("generated.kaproject"), encoding="utf-8").read()
check("<ka:p>Memo on code 1</ka:p>" in source, "the generated source has the memo of Code 1")
with open(path("source.kaproject"), "w", encoding="utf-8") as out:
    out.write(source.replace("<ka:p>Memo on code 1</ka:p>", "<ka:p>Taken over words</ka:p>"))
tool("--language", "de", "merge", path("target.kaproject"), path("source.kaproject"),
     path("merged.kaproject"), "--ident", "label")
# Loaded and saved again by an English user.
tool("roundtrip", path("merged.kaproject"), path("again.kaproject"))
again = open(path("again.kaproject"), encoding="utf-8").read()
memo = re.search(r'<ka:code id="[^"]*" name="Code 1".*?</ka:memo>', again, re.S)
if check(memo is not None, "the merged project has the memo of Code 1"):
    paragraphs = [re.sub(r"&amp;", "&", p)
                  for p in re.findall(r"<ka:p>(.*?)</ka:p>", memo.group(0), re.S)]
    check(paragraphs[:2] == ["Memo on code 1", "second line & more"],
          "the target's own memo comes first: %s" % paragraphs)
    origin = german("ORIGINATES_FROM").replace("%s", "label")
    check(len(paragraphs) > 2 and paragraphs[2] == origin + "Taken over words",
          "the German origin line stands before the content taken over: %r" % paragraphs[2:])
    check("added from project" not in again, "no English origin line")

if failures:
    sys.exit("%d check(s) failed" % len(failures))
print("ok")
