#!/usr/bin/env python3
"""Reads an .xls file with xlrd and prints it as JSON for the C++ tests.

Output: {"log": xlrd's warnings and notes and the faults of stream_problems(), "sheets": [{"name", "rows": [[cell, ...], ...],
"widths": {col: width in 1/256 characters}, "bold": [[row, col], ...]}]}
A cell is null when empty, else [kind, value] with kind "text", "number" or
"date" (value "yyyy-mm-dd hh:mm:ss", then the cell's number format); a number in a
format other than General has its format third.
"""
import io
import json
import struct
import sys

import xlrd
from xlrd import compdoc

MAX_RECORD_DATA = 8224  # a spreadsheet program rejects longer records


def stream_problems(path, strings, log):
    """What xlrd lets pass but a spreadsheet program may not: records longer than
    the limit, and an SST index (EXTSST) that does not point at its strings."""
    with open(path, "rb") as f:
        stream = compdoc.CompDoc(f.read(), logfile=log).get_named_stream("Workbook")
    found = []
    record_at = set()
    pos = 0
    while pos + 4 <= len(stream):
        code, size = struct.unpack("<HH", stream[pos:pos + 4])
        if size > MAX_RECORD_DATA:
            found.append("ERROR: record 0x%04x at %d holds %d bytes" % (code, pos, size))
        if code in (0x00FC, 0x003C):
            record_at.add(pos)
        if code == 0x00FF:  # EXTSST: every n-th string's stream position and offset in its record
            step = struct.unpack("<H", stream[pos + 4:pos + 6])[0]
            for k in range((size - 2) // 8):
                ib, cb = struct.unpack("<IH", stream[pos + 6 + 8 * k:pos + 12 + 8 * k])
                cch = struct.unpack("<H", stream[ib:ib + 2])[0]
                if ib - cb not in record_at or cch != len(strings[k * step]):
                    found.append("ERROR: EXTSST entry %d does not point at string %d" % (k, k * step))
        pos += 4 + size
    return found


def cells_json(book, sheet, r):
    row = []
    for kind, value, xf in zip(sheet.row_types(r), sheet.row_values(r), sheet._cell_xf_indexes[r]):
        if kind in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
            row.append(None)
        elif kind == xlrd.XL_CELL_TEXT:
            row.append(["text", value])
        elif kind == xlrd.XL_CELL_NUMBER:
            fmt = book.format_map[book.xf_list[xf].format_key].format_str
            row.append(["number", value] if fmt == "General" else ["number", value, fmt])
        elif kind == xlrd.XL_CELL_DATE:
            y, mo, d, h, mi, s = xlrd.xldate_as_tuple(value, book.datemode)
            fmt = book.format_map[book.xf_list[xf].format_key].format_str
            row.append(["date", "%04d-%02d-%02d %02d:%02d:%02d" % (y, mo, d, h, mi, s), fmt])
        else:
            row.append(["other", repr(value)])
    return row


def main():
    log = io.StringIO()
    # on_demand keeps the shared strings, which stream_problems() needs
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True, on_demand=True, verbosity=1, logfile=log)
    sheets = []
    for sh in book.sheets():
        rows = [cells_json(book, sh, r) for r in range(sh.nrows)]
        bold_xfs = {i for i, xf in enumerate(book.xf_list) if book.font_list[xf.font_index].weight >= 700}
        bold = [[r, c] for r in range(sh.nrows)
                for c, (kind, xf) in enumerate(zip(sh.row_types(r), sh._cell_xf_indexes[r]))
                if kind != xlrd.XL_CELL_EMPTY and xf in bold_xfs]
        widths = {str(c): info.width for c, info in sh.colinfo_map.items()}
        sheets.append({"name": sh.name, "rows": rows, "widths": widths, "bold": bold})
    # xlrd's complaints about the file, without its informational lines
    problems = stream_problems(sys.argv[1], book._sharedstrings, log)
    problems += [line for line in log.getvalue().splitlines()
                 if any(w in line for w in ("WARNING", "NOTE", "ERROR", "***"))]
    sys.stdout.write(json.dumps({"log": "\n".join(problems), "sheets": sheets}, ensure_ascii=False))


if __name__ == "__main__":
    main()
