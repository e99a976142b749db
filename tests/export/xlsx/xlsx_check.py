#!/usr/bin/python3
"""Reads a workbook with openpyxl and prints what the tests check as JSON.

Usage: xlsx_check.py dump FILE
  {"sheets": [{"name", "freeze", "merged": [...], "rows": {row: height},
               "cols": {letter: width},
               "cells": {coord: {"v", "t", "fmt", "indent", "font", "fill", "rot", "h", "v_al",
                                 "bold", "size"}},
               "comments": {coord: text}}],
   "comment_fills": [colours of the comment boxes]}
"""
import json
import re
import sys
import zipfile

import openpyxl


def colour(c):
    if c is None or c.rgb is None or not isinstance(c.rgb, str):
        return None
    return c.rgb[-6:].upper()


def dump(path):
    wb = openpyxl.load_workbook(path)
    out = {"sheets": []}
    for ws in wb.worksheets:
        sheet = {
            "name": ws.title,
            "freeze": ws.freeze_panes,
            "merged": sorted(str(r) for r in ws.merged_cells.ranges),
            "rows": {str(k): v.height for k, v in ws.row_dimensions.items() if v.height},
            "cols": {k: v.width for k, v in ws.column_dimensions.items() if v.width},
            "cells": {},
            "comments": {},
        }
        for row in ws.iter_rows():
            for cell in row:
                if cell.comment is not None:
                    sheet["comments"][cell.coordinate] = cell.comment.text
                if cell.value is None and not cell.has_style:
                    continue
                fill = None
                if cell.fill is not None and cell.fill.fill_type == "solid":
                    fill = colour(cell.fill.fgColor)
                sheet["cells"][cell.coordinate] = {
                    "v": cell.value,
                    "t": cell.data_type,
                    "fmt": cell.number_format,
                    "indent": int(cell.alignment.indent or 0),
                    "font": colour(cell.font.color) if cell.font else None,
                    "fill": fill,
                    "rot": int(cell.alignment.textRotation or 0),
                    "h": cell.alignment.horizontal,
                    "v_al": cell.alignment.vertical,
                    "bold": bool(cell.font.b) if cell.font else False,
                    "size": cell.font.sz if cell.font else None,
                    "fontname": cell.font.name if cell.font else None,
                }
        out["sheets"].append(sheet)
    fills = []
    with zipfile.ZipFile(path) as z:
        for name in sorted(z.namelist()):
            if name.startswith("xl/drawings/vmlDrawing"):
                text = z.read(name).decode("utf-8")
                fills += [f.upper() for f in re.findall(r'fillcolor="#([0-9a-fA-F]{6})"', text)]
    out["comment_fills"] = fills
    return out


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "dump":
        print(__doc__, file=sys.stderr)
        return 2
    json.dump(dump(sys.argv[2]), sys.stdout, ensure_ascii=True, default=str)
    return 0


if __name__ == "__main__":
    sys.exit(main())
