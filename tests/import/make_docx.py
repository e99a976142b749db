#!/usr/bin/python3
"""Writes word-processing packages with python-docx for the text importer's tests.

usage: make_docx.py KIND OUT

KIND:
  formats      bold through a paragraph style, a character style replacing it, w:val "0" and
               "false" in runs and in a style, breaks with and without a type, tabs inside and
               outside w:tabs, a text box in a drawing, a table
  nostyles     a short text, the package without word/styles.xml
  prefix       the "formats" package with its main part's WordprocessingML prefix renamed
  numbered N   N numbered paragraphs "i.<tab>Name: words #00:00:ss#", and N plain ones after
               --plain
  words P W    P paragraphs of W words each (for the benchmark)
"""
import re
import sys
import zipfile

import docx
from docx.enum.style import WD_STYLE_TYPE
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls, qn

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"


def off(run_or_rpr, tag, value):
    rpr = run_or_rpr.get_or_add_rPr() if hasattr(run_or_rpr, "get_or_add_rPr") else run_or_rpr
    element = rpr.makeelement(qn(tag), {qn("w:val"): value})
    rpr.append(element)


def formats(out):
    d = docx.Document()
    strong = d.styles.add_style("StrongPara", WD_STYLE_TYPE.PARAGRAPH)
    strong.font.bold = True
    emph = d.styles.add_style("EmphChar", WD_STYLE_TYPE.CHARACTER)
    emph.font.italic = True
    # A style that switches bold off explicitly, as word processors write it.
    plain = d.styles.add_style("PlainPara", WD_STYLE_TYPE.PARAGRAPH)
    plain.font.underline = True
    off(plain.element.get_or_add_rPr(), "w:b", "false")

    p = d.add_paragraph(style="StrongPara")
    p.add_run("bold ")
    p.add_run("emph", style="EmphChar")
    r = p.add_run(" zero")
    off(r._r, "w:b", "0")
    r = p.add_run(" false")
    off(r._r, "w:b", "false")

    d.add_paragraph("under", style="PlainPara")

    p = d.add_paragraph()
    r = p.add_run("a")
    r.add_break()  # a line break (no type)
    r.add_text("b")
    r._r.append(parse_xml('<w:br %s w:type="page"/>' % nsdecls("w")))
    r.add_text("c")
    r.add_tab()
    r.add_text("d")
    p.paragraph_format.tab_stops.add_tab_stop(docx.shared.Inches(1))

    p = d.add_paragraph()
    r = p.add_run("box")
    r._r.append(parse_xml(
        '<w:drawing %s><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/'
        'wordprocessingDrawing"><w:txbxContent><w:p><w:r><w:t>hidden</w:t></w:r></w:p>'
        '</w:txbxContent></wp:inline></w:drawing>' % nsdecls("w")))

    t = d.add_table(rows=1, cols=2)
    t.cell(0, 0).text = "cell1"
    t.cell(0, 1).text = "cell2"
    d.add_paragraph("end")
    d.save(out)


def rewrite(src, out, change):
    with zipfile.ZipFile(src) as z_in, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z_out:
        for info in z_in.infolist():
            data = change(info.filename, z_in.read(info.filename))
            if data is not None:
                z_out.writestr(info, data)


def nostyles(out):
    d = docx.Document()
    p = d.add_paragraph()
    p.add_run("no ")
    p.add_run("styles").bold = True
    d.save(out + ".tmp")
    rewrite(out + ".tmp", out, lambda name, data: None if name == "word/styles.xml" else data)


def prefix(out):
    formats(out + ".tmp")

    def change(name, data):
        if name != "word/document.xml":
            return data
        text = data.decode("utf-8")
        text = text.replace('xmlns:w="%s"' % W, 'xmlns:q="%s"' % W)
        text = re.sub(r"(</?)w:", r"\1q:", text)
        text = re.sub(r"(\s)w:([A-Za-z]+=)", r"\1q:\2", text)
        assert "<w:" not in text
        return text.encode("utf-8")

    rewrite(out + ".tmp", out, change)


def numbered(out, n, plain):
    d = docx.Document()
    names = ["Anna", "Ben", "Clara"]
    for i in range(1, n + 1):
        speaker = names[i % len(names)]
        words = "some words of turn %d with a few more words" % i
        stamp = "#00:%02d:%02d#" % ((i // 60) % 60, i % 60)
        if plain:
            d.add_paragraph("%s %s" % (words, stamp))
        else:
            d.add_paragraph("%d.\t%s: %s %s" % (i, speaker, words, stamp))
    d.save(out)


def words(out, paragraphs, per):
    d = docx.Document()
    for i in range(paragraphs):
        d.add_paragraph(" ".join("word%d" % ((i * per + k) % 997) for k in range(per)))
    d.save(out)


def main():
    kind, out = sys.argv[1], sys.argv[2]
    if kind == "formats":
        formats(out)
    elif kind == "nostyles":
        nostyles(out)
    elif kind == "prefix":
        prefix(out)
    elif kind == "numbered":
        numbered(out, int(sys.argv[3]), len(sys.argv) > 4 and sys.argv[4] == "--plain")
    elif kind == "words":
        words(out, int(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit("unknown kind " + kind)
    import os
    if os.path.exists(out + ".tmp"):
        os.remove(out + ".tmp")


if __name__ == "__main__":
    main()
