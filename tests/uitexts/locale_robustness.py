#!/usr/bin/python3
"""Runs projtool's readers and writers under other process locales and UI languages and checks
that they give what they give under C.UTF-8 in English: a file written by the program reads
and writes the same for a Turkish or German user.

usage: locale_robustness.py PROJTOOL WORKDIR

Each command runs three times: under C.UTF-8 without a language, under LC_ALL=tr_TR.UTF-8 with
--language tr and under LC_ALL=de_DE.UTF-8 with --language de (the two locales made with
localedef into a private LOCPATH). `roundtrip` must write the same bytes; the other outputs are
read back with `projtool dump` (archives also entry by entry) and compared without what a writer
stamps anew (times and new identifiers); `table` compares its cell values. Prints the first
difference and exits 1.
"""
import json
import os
import re
import subprocess
import sys
import zipfile

import docx

projtool, work = sys.argv[1], sys.argv[2]
os.makedirs(work, exist_ok=True)
locales = os.path.join(work, "locales")
os.makedirs(locales, exist_ok=True)
for name in ("tr_TR", "de_DE"):
    subprocess.run(["localedef", "-i", name, "-f", "UTF-8",
                    os.path.join(locales, name + ".UTF-8")], check=True)

VARIANTS = [
    ("english", {"LC_ALL": "C.UTF-8"}, []),
    ("turkish", {"LC_ALL": "tr_TR.UTF-8", "LOCPATH": locales}, ["--language", "tr"]),
    ("german", {"LC_ALL": "de_DE.UTF-8", "LOCPATH": locales}, ["--language", "de"]),
]


def run(variant, *args):
    name, env_extra, language = variant
    env = dict(os.environ)
    env.pop("LANG", None)
    env.pop("LANGUAGE", None)
    env.update(env_extra)
    done = subprocess.run([projtool] + language + list(args), env=env, capture_output=True,
                          text=True)
    if done.returncode != 0:
        sys.exit("%s: projtool %s failed: %s" % (name, " ".join(args), done.stderr.strip()))
    return done.stdout


def path(variant, name):
    return os.path.join(work, variant[0] + "-" + name)


# Fields a writer stamps anew: times and identifiers made at the moment.
STAMPED = re.compile(r"^(created|modified|date|guid|id|uuid|time|timestamp|creationDateTime|"
                     r"modifiedDateTime)$", re.IGNORECASE)


def unstamped(value):
    if isinstance(value, dict):
        return {k: unstamped(v) for k, v in value.items() if not STAMPED.match(k)}
    if isinstance(value, list):
        return [unstamped(v) for v in value]
    if isinstance(value, str):
        value = re.sub(r"\b\d{4}-\d\d-\d\d[T ]\d\d:\d\d:\d\d(\.\d+)?Z?", "<time>", value)
        value = re.sub(r"[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-"
                       r"[0-9a-fA-F]{12}", "<guid>", value)
    return value


def dumped(variant, project):
    return unstamped(json.loads(run(variant, "dump", project)))


def archive_entries(file):
    with zipfile.ZipFile(file) as z:
        return sorted((i.filename.rsplit("/", 1)[0] if i.filename.startswith("sources/")
                       else i.filename) for i in z.infolist())


failures = []


def same(what, results):
    english = results[0]
    for (name, _, _), result in zip(VARIANTS[1:], results[1:]):
        if result != english:
            if isinstance(english, bytes):
                at = next((i for i, (a, b) in enumerate(zip(english, result)) if a != b),
                          min(len(english), len(result)))
                text_a = repr(english[max(0, at - 80):at + 200])
                text_b = repr(result[max(0, at - 80):at + 200])
            else:
                text_a = json.dumps(english, ensure_ascii=False)[:600]
                text_b = json.dumps(result, ensure_ascii=False)[:600]
            failures.append("%s under %s differs:\n  english: %s\n  %s: %s" %
                            (what, name, text_a, name, text_b))


# Fixtures: a generated project with what the tables count, a text file and a DOCX with
# letters whose case rules differ by locale and decimal numbers.
base = VARIANTS[0]
project = os.path.join(work, "fixture.kaproject")
generated = os.path.join(work, "generated.kaproject")
run(base, "generate", generated, "--texts", "3", "--words", "300", "--codes", "6", "--codings",
    "30", "--seed", "7", "--analysis")
# The first save joins what a load puts together (and stamps those codings with the time of the
# save); from then on a load and a save give the same bytes.
run(base, "roundtrip", generated, project)
text_file = os.path.join(work, "Interview İI ıi.txt")
with open(text_file, "w", encoding="utf-8") as f:
    f.write("IVI: Wir zählen 1.5 und 0,50 Prozent.\nINGRID: Istanbul ist in der Türkei.\n")
docx_file = os.path.join(work, "Gespräch.DOCX")
document = docx.Document()
document.add_paragraph("IRIS: Die Zahl ist 3.25, nicht 3,25.")
document.add_paragraph("IGOR: Ich bin in Izmir.")
document.save(docx_file)

# roundtrip: the same bytes.
results = []
for v in VARIANTS:
    out = path(v, "roundtrip.kaproject")
    run(v, "roundtrip", project, out)
    with open(out, "rb") as f:
        results.append(f.read())
same("roundtrip", results)

# dump of the fixture itself.
same("dump", [dumped(v, project) for v in VARIANTS])

# refi-export: the archive entry by entry, and what it reads back as.
results = []
for v in VARIANTS:
    out = path(v, "export.qdpx")
    run(v, "refi-export", project, out)
    back = path(v, "export-back.kaproject")
    run(base, "refi-import", out, back)
    results.append({"entries": archive_entries(out), "dump": dumped(base, back)})
same("refi-export", results)

# refi-import of one archive (the English export) under each variant.
english_export = path(base, "export.qdpx")
results = []
for v in VARIANTS:
    out = path(v, "import.kaproject")
    run(v, "refi-import", english_export, out, "--speakers", "--timestamps")
    results.append(dumped(base, out))
same("refi-import", results)

# import of a text file and a DOCX into the fixture.
results = []
for v in VARIANTS:
    out = path(v, "texts.kaproject")
    run(v, "import", project, out, text_file, docx_file)
    results.append(dumped(base, out))
same("import", results)

# table --calc 2: the cell values (the labels are the language's).
def cells(output):
    def values(value):
        if isinstance(value, dict):
            return {k: values(v) for k, v in value.items()
                    if k not in ("label", "labels", "tooltip", "toolTip")}
        if isinstance(value, list):
            return [values(v) for v in value]
        return value
    return unstamped(values(json.loads(output)))


same("table --calc 2", [cells(run(v, "table", project, "--calc", "2")) for v in VARIANTS])

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("equal under every locale")
