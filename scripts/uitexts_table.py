#!/usr/bin/env python3
"""Converts a UI text table between its editable TSV form and its C++ source.

A UI text table is one C++ source file per language (src/uitexts/UiTexts<Lang>.cpp) holding a
constant array of {text key, text} in table order. Translators may edit that file directly, or
work on a TSV file and convert it:

  scripts/uitexts_table.py to-cpp  en English texts.tsv  > src/uitexts/UiTextsEn.cpp
  scripts/uitexts_table.py to-tsv  src/uitexts/UiTextsEn.cpp  > texts.tsv

TSV form: one row per key, "KEY<TAB>text", in table order; in the text a line break is written
as \\n, a tab as \\t and a backslash as \\\\. Everything else is UTF-8 as it stands.

In the C++ form, invisible characters (no-break space, hair space and the other spaces and
joiners, control characters) are written as \\uXXXX escapes so that a reviewer sees them;
visible characters stay as they are.
"""

import re
import sys
import unicodedata

KEY_RE = re.compile(r"^[A-Z0-9_/]+$")


def tsv_unescape(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            out.append({"n": "\n", "t": "\t", "\\": "\\"}.get(n, "\\" + n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def tsv_escape(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def read_tsv(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            key, sep, text = line.partition("\t")
            if not sep or not KEY_RE.match(key):
                sys.exit(f"{path}:{number}: expected KEY<TAB>text")
            rows.append((key, tsv_unescape(text)))
    return rows


def cpp_literal(text):
    out = ['u"']
    for c in text:
        cp = ord(c)
        if c == "\\":
            out.append("\\\\")
        elif c == '"':
            out.append('\\"')
        elif c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif cp < 0x20 or cp == 0x7F or (cp > 0x7F and unicodedata.category(c)[0] in "ZC"):
            out.append("\\u%04X" % cp if cp <= 0xFFFF else "\\U%08X" % cp)
        else:
            out.append(c)
    out.append('"')
    return "".join(out)


def to_cpp(lang, language_name, rows):
    seen = set()
    for key, _ in rows:
        if key in seen:
            sys.exit(f"key {key} appears twice")
        seen.add(key)
    ident = lang.capitalize()
    lines = [
        f"// {language_name} UI texts: text key and text, in table order, one entry per line.",
        "//",
        "// Translators: change only the text (the second literal) of an entry. Keep every",
        "// placeholder of the English text: printf conversions (%s, %ls, %d, %i) in the same",
        "// number, kind and order, and named tokens such as %code% (any order, any number of",
        "// times). Keep \"<em>AI</em>\" character for character. Write a line break as \\n and",
        "// invisible characters as \\u escapes (\\u00A0 no-break space, \\u200A hair space).",
        ("// This table is the base of all others: it holds every text key the program uses, and a"
         if lang == "en" else "// A key left out here shows its English text."),
        *(["// test fails when code names a key it lacks."] if lang == "en" else []),
        "",
        '#include "uitexts/UiTexts.h"',
        "",
        "namespace {",
        "",
        "// clang-format off",
        f"constexpr UiTextEntry k{ident}Texts[] = {{",
    ]
    for key, text in rows:
        lines.append(f'    {{u"{key}", {cpp_literal(text)}}},')
    lines += [
        "};",
        "// clang-format on",
        "",
        "} // namespace",
        "",
        f"UiTextTable uiTextTable{ident}() {{",
        f"    return k{ident}Texts;",
        "}",
        "",
    ]
    return "\n".join(lines)


ENTRY_RE = re.compile(r'^\s*\{u"([A-Z0-9_/]+)", u"((?:[^"\\]|\\.)*)"\},\s*$')


def cpp_unescape(body):
    def repl(m):
        s = m.group(0)
        if s[1] in "uU":
            return chr(int(s[2:], 16))
        return {"n": "\n", "t": "\t", "\\": "\\", '"': '"'}[s[1]]

    return re.sub(r"\\(?:u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|[nt\\\"])", repl, body)


def from_cpp(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = ENTRY_RE.match(line)
            if m:
                rows.append((m.group(1), cpp_unescape(m.group(2))))
    return rows


def main(argv):
    if len(argv) == 5 and argv[1] == "to-cpp":
        sys.stdout.write(to_cpp(argv[2], argv[3], read_tsv(argv[4])))
    elif len(argv) == 3 and argv[1] == "to-tsv":
        for key, text in from_cpp(argv[2]):
            sys.stdout.write(f"{key}\t{tsv_escape(text)}\n")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
