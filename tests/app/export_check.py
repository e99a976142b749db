#!/usr/bin/python3
"""Reads the main window's export files the way other programs do and prints what it found.

  export_check.py paragraphs FILE   the text of each paragraph of a DOCX file, one a line
  export_check.py entries FILE      the entry names of a ZIP archive, one a line
  export_check.py sheets FILE       each sheet of a workbook as "name rows columns"
  export_check.py numbers FILE      the numeric cells of the first sheet as "row column value"

Exits non-zero with a message on stderr when the file cannot be read.
"""
import sys
import zipfile


def main():
    command, path = sys.argv[1], sys.argv[2]
    if command == "paragraphs":
        import docx
        for paragraph in docx.Document(path).paragraphs:
            print(paragraph.text)
    elif command == "entries":
        with zipfile.ZipFile(path) as archive:
            bad = archive.testzip()
            if bad:
                sys.exit("corrupt entry " + bad)
            for name in archive.namelist():
                print(name)
    elif command == "sheets":
        import openpyxl
        for sheet in openpyxl.load_workbook(path).worksheets:
            print(sheet.title, sheet.max_row, sheet.max_column)
    elif command == "numbers":
        import openpyxl
        sheet = openpyxl.load_workbook(path).worksheets[0]
        for row in sheet.iter_rows():
            for cell in row:
                if isinstance(cell.value, (int, float)) and not isinstance(cell.value, bool):
                    print(cell.row, cell.column, cell.value)
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
