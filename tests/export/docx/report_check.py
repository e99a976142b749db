"""Reads a DOCX report with python-docx and prints its paragraphs with what they look like.
  report_check.py FILE   prints each paragraph as "P style" followed by its properties
                         (ind=left indentation, bar=colour of a left border, frame=colour of
                         the left border of a four-sided frame, keep=kept with the next,
                         after=space after, spacer=an exact line height), then its runs as
                         "R props|text" (b, i, u, s, fill colour, cs=character style)
Exits non-zero with a message on stderr when the file cannot be read.
"""
import sys

import docx

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"


def paragraph_props(p):
    props = []
    ppr = p._p.pPr
    if ppr is None:
        return props
    ind = ppr.find(W + "ind")
    if ind is not None:
        props.append("ind=" + ind.get(W + "left"))
    border = ppr.find(W + "pBdr")
    if border is not None:
        left = border.find(W + "left")
        sides = [c.tag.replace(W, "") for c in border]
        kind = "frame" if sides == ["top", "left", "bottom", "right"] else "bar"
        props.append(kind + "=" + left.get(W + "color"))
    if ppr.find(W + "keepNext") is not None:
        props.append("keep")
    for spacing in ppr.findall(W + "spacing"):
        if spacing.get(W + "lineRule") == "exact":
            props.append("spacer=" + spacing.get(W + "line"))
        elif spacing.get(W + "after") is not None:
            props.append("after=" + spacing.get(W + "after"))
    return props


def run_props(run):
    props = []
    if run.bold:
        props.append("b")
    if run.italic:
        props.append("i")
    if run.underline:
        props.append("u")
    if run.font.strike:
        props.append("s")
    shd = run._r.find(".//" + W + "shd")
    if shd is not None:
        props.append(shd.get(W + "fill"))
    style = run._r.find(".//" + W + "rStyle")
    if style is not None:
        props.append("cs=" + style.get(W + "val"))
    return props


def main(path):
    document = docx.Document(path)
    out = []
    for p in document.paragraphs:
        style = p.style.style_id if p.style is not None else "-"
        out.append(" ".join(["P " + style] + paragraph_props(p)))
        for run in p.runs:
            out.append("R " + ",".join(run_props(run)) + "|" +
                       run.text.replace("\t", "\\t").replace("\n", "\\n"))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main(sys.argv[1])
