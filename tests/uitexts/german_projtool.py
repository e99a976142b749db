#!/usr/bin/python3
"""What projtool writes for a German user (--language de): the workbook's two sheets carry the
German table's names, and a merge stores its German origin line in the project, where it stays
when an English user loads and saves the project again.

usage: german_projtool.py PROJTOOL GERMAN_TABLE_SOURCE WORKDIR
"""
import os
import re
import subprocess
import sys

import openpyxl

projtool, table_source, work = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(work, exist_ok=True)
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)
    return condition


def tool(*args):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    env.pop("LANGUAGE", None)
    done = subprocess.run([projtool] + list(args), env=env, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("projtool %s failed: %s" % (" ".join(args), done.stderr.strip()))
    return done.stdout


def german(key):
    """The German table's text of a key, read from its source (\\n read as a line break)."""
    found = re.search(r'\{u"%s",\s*u"((?:[^"\\]|\\.)*)"\}' % re.escape(key),
                      open(table_source, encoding="utf-8").read())
    if not found:
        sys.exit("the German table has no text for " + key)
    return found.group(1).replace("\\n", "\n")


def path(name):
    return os.path.join(work, name)


for name, seed in (("target.kaproject", "3"), ("generated.kaproject", "5")):
    tool("generate", path(name), "--texts", "3", "--words", "120", "--codes", "4",
         "--codings", "12", "--seed", seed)

# The workbook of a German user.
tool("--language", "de", "xlsx", path("target.kaproject"), path("book.xlsx"))
names = openpyxl.load_workbook(path("book.xlsx")).sheetnames
check(names == [german("EXCEL_DIST_SHEET"), german("EXCEL_CODING_SHEET")],
      "the sheets are named as the German table says: %s" % names)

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
