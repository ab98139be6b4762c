#!/usr/bin/env python3
"""Writes word-processor documents with tables of several forms, and some without
tables, as flat ODF text (.fodt), converts them to PDF with LibreOffice and writes
truth.json for table_score.py.

make_office_tables.py OUTDIR [--seed N] [--count N]

Table forms:
  grid         every cell edge ruled
  shaded       ruled, the header row's cells filled
  lineshaded   ruled, the header cells two lines high, each line's paragraph filled
               (the fill inset by the cell's padding left and right, one line high, the
               first on the cell's top edge, the last on its bottom edge)
  grouprules   rules across over the header, under it and under the last row;
               vertical rules only between column groups, none on the sides
  booktabs     rules over and under the header and under the last row only
Documents without tables: paragraphs, lists, a drawn bar chart with a legend.
"""
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"')

WORDS = ("north south east west river valley harbour station market school garden bridge field "
         "forest mill road tower island lake meadow quarry farm village town county district").split()
LINE = "0.5pt solid #000000"
FILL = "#d0d0d0"


def styles():
    s = ['<style:style style:name="Tab" style:family="table"><style:table-properties style:width="16cm" '
         'table:align="left"/></style:style>',
         '<style:style style:name="PLine" style:family="paragraph"><style:paragraph-properties '
         'fo:background-color="%s"/></style:style>' % FILL,
         '<style:style style:name="PNum" style:family="paragraph"><style:paragraph-properties '
         'fo:text-align="end"/></style:style>',
         '<style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:stroke="none" '
         'draw:fill="solid" draw:fill-color="#4a7ab0"/></style:style>',
         '<style:style style:name="gr2" style:family="graphic"><style:graphic-properties draw:stroke="none" '
         'draw:fill="solid" draw:fill-color="#c05030"/></style:style>',
         '<style:style style:name="gr3" style:family="graphic"><style:graphic-properties draw:stroke="solid" '
         'svg:stroke-width="0.02cm" draw:fill="none"/></style:style>',
         '<style:style style:name="fr1" style:family="graphic"><style:graphic-properties draw:stroke="none" '
         'fo:border="none" draw:fill="none" style:horizontal-pos="from-left" style:horizontal-rel="paragraph" '
         'style:vertical-pos="from-top" style:vertical-rel="paragraph"/></style:style>']
    for n in range(3, 9):
        s.append('<style:style style:name="Col%d" style:family="table-column"><style:table-column-properties '
                 'style:column-width="%.3fcm"/></style:style>' % (n, 16.0 / n))
    # Cell styles: border on each side (1) or not (0), filled or not.
    for top in (0, 1):
        for bottom in (0, 1):
            for left in (0, 1):
                for right in (0, 1):
                    for fill in (0, 1):
                        name = "C%d%d%d%d%d" % (top, bottom, left, right, fill)
                        props = 'fo:padding="0.1cm"'
                        for side, on in (("top", top), ("bottom", bottom), ("left", left), ("right", right)):
                            props += ' fo:border-%s="%s"' % (side, LINE if on else "none")
                        if fill:
                            props += ' fo:background-color="%s"' % FILL
                        s.append('<style:style style:name="%s" style:family="table-cell">'
                                 '<style:table-cell-properties %s/></style:style>' % (name, props))
    # A header cell whose lines are shaded one by one: no padding over and
    # under its lines, so the first line's fill starts on the cell's top edge
    # and the last one's ends on its bottom edge.
    s.append('<style:style style:name="CLine" style:family="table-cell"><style:table-cell-properties '
             'fo:padding-left="0.18cm" fo:padding-right="0.18cm" fo:padding-top="0cm" fo:padding-bottom="0cm" '
             'fo:border="%s"/></style:style>' % LINE)
    return "\n".join(s)


def para(text, style=None):
    st = ' text:style-name="%s"' % style if style else ""
    return "<text:p%s>%s</text:p>" % (st, escape(text))


def cell(style, paras):
    return '<table:table-cell table:style-name="%s" office:value-type="string">%s</table:table-cell>' % (
        style, "".join(paras))


def make_table(rng, form, name):
    """Returns (xml, truth cells by row)."""
    groups = rng.randint(2, 3) if form == "grouprules" else 0
    ncols = 1 + 2 * groups + 1 if groups else rng.randint(3, 6)
    nrows = rng.randint(4, 12)
    heads = [rng.choice(WORDS).capitalize() for _ in range(ncols)]
    rows = []
    for r in range(nrows):
        row = ["%s %d" % (rng.choice(WORDS).capitalize(), r + 1)]
        for c in range(1, ncols):
            row.append(str(rng.randint(10, 99999)))
        rows.append(row)
    truth = []
    out = ['<table:table table:name="%s" table:style-name="Tab">' % name,
           '<table:table-column table:style-name="Col%d" table:number-columns-repeated="%d"/>' % (ncols, ncols)]

    def style(r, c, last, header):
        if form in ("grid", "shaded", "lineshaded"):
            return "C1111%d" % (1 if header and form == "shaded" else 0)
        if form == "booktabs":
            return "C%d%d000" % (1 if header else 0, 1 if header or last else 0)
        # grouprules: rule right of the label column and of each group's last column
        right = c == 0 or (c < ncols - 1 and c % 2 == 0)
        return "C%d%d0%d0" % (1 if header else 0, 1 if header or last else 0, 1 if right else 0)

    out.append("<table:table-row>")
    header_truth = []
    for c in range(ncols):
        if form == "lineshaded":
            second = rng.choice(WORDS)
            out.append(cell("CLine", [para(heads[c], "PLine"), para(second, "PLine")]))
            header_truth.append(heads[c] + " " + second)
        else:
            out.append(cell(style(0, c, False, True), [para(heads[c])]))
            header_truth.append(heads[c])
    out.append("</table:table-row>")
    truth.append(header_truth)
    for r, row in enumerate(rows):
        out.append("<table:table-row>")
        for c, text in enumerate(row):
            out.append(cell(style(r + 1, c, r == nrows - 1, False), [para(text, "PNum" if c else None)]))
        out.append("</table:table-row>")
        truth.append(row)
    out.append("</table:table>")
    return "".join(out), truth


def prose(rng, n):
    return [para(" ".join(rng.choice(WORDS) for _ in range(rng.randint(40, 90))).capitalize() + ".") for _ in range(n)]


def bullet_list(rng):
    items = "".join("<text:list-item>%s</text:list-item>" % para(" ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 12))))
                    for _ in range(rng.randint(4, 9)))
    return "<text:list>%s</text:list>" % items


def bar_chart(rng):
    """A bar chart drawn with shapes: a frame, bars, value labels and a legend."""
    shapes = ['<draw:rect draw:style-name="gr3" text:anchor-type="paragraph" svg:x="0cm" svg:y="0.5cm" '
              'svg:width="12cm" svg:height="7cm"/>']
    n = rng.randint(4, 8)
    for i in range(n):
        for s, st in enumerate(("gr1", "gr2")):
            h = rng.uniform(1, 6)
            x = 0.6 + i * (11 / n) + s * 0.55
            shapes.append('<draw:rect draw:style-name="%s" text:anchor-type="paragraph" svg:x="%.2fcm" svg:y="%.2fcm" '
                          'svg:width="0.5cm" svg:height="%.2fcm"/>' % (st, x, 7.5 - h, h))
    for s, st in enumerate(("gr1", "gr2")):
        shapes.append('<draw:rect draw:style-name="%s" text:anchor-type="paragraph" svg:x="12.5cm" svg:y="%.2fcm" '
                      'svg:width="0.4cm" svg:height="0.4cm"/>' % (st, 1 + s * 0.8))
        shapes.append('<draw:frame draw:style-name="fr1" text:anchor-type="paragraph" svg:x="13.1cm" svg:y="%.2fcm" svg:width="3cm" '
                      'svg:height="0.6cm"><draw:text-box>%s</draw:text-box></draw:frame>' % (
                          0.9 + s * 0.8, para(rng.choice(WORDS).capitalize())))
    return "<text:p>%s</text:p>%s" % ("".join(shapes), "".join(para("") for _ in range(14)))


def document(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s office:version="1.3" '
            'office:mimetype="application/vnd.oasis.opendocument.text">'
            '<office:automatic-styles>%s</office:automatic-styles>'
            '<office:body><office:text>%s</office:text></office:body></office:document>\n' % (NS, styles(), body))


def main():
    args = sys.argv[1:]
    seed, count = 41, 4
    if "--seed" in args:
        i = args.index("--seed"); seed = int(args[i + 1]); del args[i:i + 2]
    if "--count" in args:
        i = args.index("--count"); count = int(args[i + 1]); del args[i:i + 2]
    if len(args) != 1:
        sys.exit(__doc__)
    outdir = args[0]
    os.makedirs(outdir, exist_ok=True)
    rng = random.Random(seed)
    truth = {}
    work = tempfile.mkdtemp()
    forms = ["grid", "shaded", "lineshaded", "grouprules", "booktabs"]
    docs = []
    for k in range(count):
        for form in forms:
            body, tables = prose(rng, 1), []
            for t in range(rng.randint(1, 2)):
                xml, cells = make_table(rng, form, "T%d" % t)
                body += [xml] + prose(rng, 1)
                tables.append({"form": form, "ruled": form in ("grid", "shaded", "lineshaded"), "cells": cells})
            docs.append(("%s-%02d" % (form, k), "".join(body), tables))
        docs.append(("prose-%02d" % k, "".join(prose(rng, 6)), []))
        docs.append(("list-%02d" % k, "".join(prose(rng, 1) + [bullet_list(rng)] + prose(rng, 2)), []))
        docs.append(("chart-%02d" % k, "".join(prose(rng, 1)) + bar_chart(rng) + "".join(prose(rng, 1)), []))
    for name, body, tables in docs:
        with open(os.path.join(work, name + ".fodt"), "w") as f:
            f.write(document(body))
        truth[name + ".pdf"] = {"kind": "tables" if tables else "none", "tables": tables}
    fodts = sorted(os.path.join(work, n) for n in os.listdir(work) if n.endswith(".fodt"))
    # A profile of its own: another LibreOffice running does not take the job.
    profile = "-env:UserInstallation=file://" + os.path.join(work, "profile")
    subprocess.run(["soffice", profile, "--headless", "--convert-to", "pdf", "--outdir", outdir] + fodts, check=True,
                   stdout=subprocess.DEVNULL)
    shutil.rmtree(work)
    with open(os.path.join(outdir, "truth.json"), "w") as f:
        json.dump(truth, f, indent=1)


if __name__ == "__main__":
    main()
