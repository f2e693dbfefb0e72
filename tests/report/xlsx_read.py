#!/usr/bin/python3
"""Reads a report workbook back for the tests, one fact a line:
S|<sheet names, '|'-separated>
F|<sheet>|<frozen panes>
H|<sheet>|<header cells>
C|<sheet>|<header>|<number format of the first data cell under it>|<number, str, datetime or NoneType>
R|<sheet>|<data row count>
T|<first cell>|<pieces>|<boxes>|<weight to 3 decimals>   (total rows of the first sheet)
P|<title>|<author>                                         (the workbook's document properties)
D|<subject>
L|<first cell>                                             (each data row of the sheet "Filtros")
"""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
print("S|" + "|".join(book.sheetnames))
for sheet in book.worksheets:
    rows = list(sheet.iter_rows(values_only=True))
    header = rows[0] if rows else ()
    print("F|%s|%s" % (sheet.title, sheet.freeze_panes))
    print("H|%s|%s" % (sheet.title, "|".join(str(h) for h in header)))
    print("R|%s|%d" % (sheet.title, len(rows) - 1))
    if len(rows) > 1:
        for col, title in enumerate(header, start=1):
            cell = sheet.cell(row=2, column=col)
            kind = "number" if isinstance(cell.value, (int, float)) else type(cell.value).__name__
            print("C|%s|%s|%s|%s" % (sheet.title, title, cell.number_format, kind))
print("P|%s|%s" % (book.properties.title, book.properties.creator))
print("D|%s" % book.properties.subject)
if "Filtros" in book.sheetnames:
    for row in list(book["Filtros"].iter_rows(values_only=True))[1:]:
        print("L|%s" % row[0])
first = book.worksheets[0]
for row in first.iter_rows(values_only=True):
    if row and row[0] in ("TOTAL", "TOTAL DO DESTINO:"):
        cells = [c for c in row if c is not None]
        pieces, boxes, weight = cells[-3:]
        print("T|%s|%d|%d|%.3f" % (row[0], pieces, boxes, weight))
