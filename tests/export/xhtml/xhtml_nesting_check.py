#!/usr/bin/python3
"""Checks the nesting of the print view pages against the project's own listing.

usage: xhtml_nesting_check.py PAGES_DIR DUMP_JSON

PAGES_DIR holds one page per text (any name ending ".html"); DUMP_JSON is the output of
"projtool dump" of the same project. For every page the text block is walked with xml.etree:
its positions are counted in UTF-16 units (paragraph numbers, code links and memos do not
belong to the text; the paragraph signs and the skipped empty paragraphs, which the page does not
show, are counted from the listing's paragraph starts), and for every shown position the colour
numbers of the underline spans around it are collected. They must equal the colour numbers of
the codes of the codings that the listing has over that position, read from the page's code
list by code name, and the count must equal the text's length. Prints one line per difference
and "ok N" for N pages without any; exits 1 on a difference.
"""

import collections
import json
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/1999/xhtml}"
SKIPPED = {"para-item", "encoded", "memo"}


def classes(element):
    return element.get("class", "").split()


def units(text):
    return sum(2 if ord(c) > 0xFFFF else 1 for c in text)


def find_by_id(root, ident):
    for element in root.iter():
        if element.get("id") == ident:
            return element
    return None


def colour_numbers_by_name(root):
    names = {}
    for item in find_by_id(root, "Codesystem").iter(NS + "div"):
        if "code-item" not in classes(item):
            continue
        box = next(e for e in item.iter(NS + "span") if "color-box" in classes(e))
        name = next(e for e in item.iter(NS + "span") if "code-name" in classes(e))
        number = [c for c in classes(box) if c.startswith("bgc")][0][3:]
        names[name.text or ""] = int(number)
    return names


def walk(element, stack, out):
    """Appends (character, colour numbers) for the text inside element, skipping what does not
    belong to the text."""
    if element.text:
        for c in element.text:
            out.append((c, tuple(stack)))
    for child in element:
        kinds = classes(child)
        if child.tag == NS + "h2" or SKIPPED.intersection(kinds):
            pass
        else:
            pushed = [k for k in kinds if re.fullmatch(r"bc\d+", k)]
            underline = any(re.fullmatch(r"bul-?\d+", k) for k in kinds)
            if underline and pushed:
                stack.append(int(pushed[0][2:]))
            walk(child, stack, out)
            if underline and pushed:
                stack.pop()
        if child.tail:
            for c in child.tail:
                out.append((c, tuple(stack)))


def check_page(path, texts_by_title):
    problems = []
    root = ET.parse(path).getroot()
    text_block = find_by_id(root, "Text")
    title = text_block.find(NS + "h2").text or ""
    text = texts_by_title.get(title)
    if text is None:
        return ["%s: no text titled %r in the listing" % (path.name, title)]
    names = colour_numbers_by_name(root)
    code_colour = {}
    for coding in text["codings"]:
        last = coding["code"].split(" \u2014 ")[-1]
        if last not in names:
            problems.append("%s: code %r not in the page's code list" % (path.name, last))
            continue
        code_colour[id(coding)] = names[last]
    expected = collections.defaultdict(list)
    for coding in text["codings"]:
        if id(coding) in code_colour:
            for pos in range(coding["start"], coding["start"] + coding["length"]):
                expected[pos].append(code_colour[id(coding)])

    length = text["length"]
    starts = text["paragraphs"]
    # Each paragraph with the length of its sign: every paragraph but the last ends with one.
    bounds = [(s, starts[i + 1] if i + 1 < len(starts) else length, 1 if i + 1 < len(starts) else 0)
              for i, s in enumerate(starts)]
    # A paragraph that holds only its sign (or nothing) is not on the page.
    shown = [b for b in bounds if b[1] - b[0] > b[2]]
    paragraphs = [p for p in text_block.findall(NS + "p")]
    if len(paragraphs) != len(shown):
        return problems + ["%s: %d paragraphs on the page, %d in the listing"
                           % (path.name, len(paragraphs), len(shown))]
    counted = sum(e - s for s, e, _ in bounds if (s, e, _) not in shown)
    for (start, end, sign), paragraph in zip(shown, paragraphs):
        chars = []
        walk(paragraph, [], chars)
        pos = start
        for c, stack in chars:
            if sorted(stack) != sorted(expected.get(pos, [])):
                problems.append("%s: position %d (%r): underlines %s, codings %s"
                                % (path.name, pos, c, sorted(stack), sorted(expected.get(pos, []))))
            pos += units(c)
        if pos + sign != end:
            problems.append("%s: paragraph %d..%d shows %d units" % (path.name, start, end, pos - start))
        counted += pos - start + sign
    if counted != length:
        problems.append("%s: %d positions counted, the text has %d" % (path.name, counted, length))
    return problems


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    dump = json.loads(pathlib.Path(sys.argv[2]).read_text(encoding="utf-8"))
    texts_by_title = {t["title"]: t for t in dump["texts"]}
    pages = sorted(pathlib.Path(sys.argv[1]).glob("*.html"))
    problems = []
    for page in pages:
        problems += check_page(page, texts_by_title)
    for line in problems[:200]:
        print(line)
    if problems:
        return 1
    print("ok %d" % len(pages))
    return 0


if __name__ == "__main__":
    sys.exit(main())
