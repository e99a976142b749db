#!/usr/bin/python3
"""Reads the main window's export files the way other programs do and prints what it found.

  export_check.py paragraphs FILE   the text of each paragraph of a DOCX file, one a line
  export_check.py entries FILE      the entry names of a ZIP archive, one a line
  export_check.py sheets FILE       each sheet of a workbook as "name rows columns"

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
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
