#!/usr/bin/python3
"""Prints the cells of every table of a .docx file as python-docx reads them, text boxes included:
a line per row, its cells parted by tabs, each "SPAN:MERGE:TEXT" (SPAN the columns it spans,
MERGE "restart", "continue" or "-" for a merge down), a blank line after each table."""
import sys

import docx
from docx.oxml.ns import qn


def cell_text(tc):
    lines = ("".join(t.text or "" for t in p.iter(qn("w:t"))) for p in tc.iter(qn("w:p")))
    return " ".join(" ".join(lines).split())


def main():
    body = docx.Document(sys.argv[1]).element.body
    fallback = "{http://schemas.openxmlformats.org/markup-compatibility/2006}Fallback"
    for tbl in body.iter(qn("w:tbl")):
        # A text box is written twice, as a drawing and as its fallback: read the drawing.
        if any(a.tag == fallback for a in tbl.iterancestors()):
            continue
        for tr in tbl.iterchildren(qn("w:tr")):
            cells = []
            for tc in tr.iterchildren(qn("w:tc")):
                merge = "-" if tc.vMerge is None else tc.vMerge
                cells.append("%d:%s:%s" % (tc.grid_span, merge, cell_text(tc)))
            print("\t".join(cells))
        print()


if __name__ == "__main__":
    main()
