#!/usr/bin/python3
"""Writes PDFs of tables as users bring them, each made by the program that makes such files,
for table_fidelity.py. Seeded: the same seed gives the same documents.

make_table_pages.py OUTDIR [--seed N] [--only KIND,...]

  calc-ruled-shaded.pdf    a spreadsheet (LibreOffice Calc) of 150 ruled rows, a filled header and
                           every other row shaded, printed over several pages
  browser-long-table.pdf   a web page's table of 70 rows whose cells wrap to one, two or three
                           lines, printed by Chromium
  latex-booktabs.pdf       a pdflatex article with a booktabs table (three rules and a cmidrule)
                           and a booktabs longtable over three pages (only where pdflatex is
                           installed: texlive-latex-extra)
  writer-statistics.pdf    a statistical table as agencies publish them (LibreOffice Writer): a
                           head of two lines ruled above and below, column groups, a rule over
                           the total, notes under it, no vertical rules
  writer-page-of-table.pdf a Writer table of ruled rows filling its page from top to foot
  calc-merged-head-by-value.pdf
                           a Calc sheet of 7 columns, "Note" beside "Revenue": a navy head row of
                           cells merged over column groups, two light-blue head rows, body rows
                           filled white, green or salmon by their change
  browser-spans-zebra.pdf  Chromium: a table of Region and Site blocks (rowspan) under a head with
                           colspans, and a register with a #ddd head and a #f4f4f4 zebra
  invoice.pdf              Chromium: an invoice's item rows, a rule above the total and a double
                           rule under it
  balance-sheet.pdf        Writer: rules under the column heads and over subtotals and totals,
                           double rules under the totals, no vertical rules
  census-grouped-heads.pdf Writer: "2005" and "2010" over "Estimate" and "Margin of error (±)",
                           a "Difference" column, rules under the upper heads, top and bottom
                           rules, column rules in the body
  writer-framed-table.pdf  Writer: a two-column page whose text wraps around a frame holding a
                           table with a shaded head and ruled cells ("Crane", "€ 88.00")
  timetable.pdf            Calc: 24 stops by 37 departures on a landscape page, the head row and
                           the column of stops shaded
  calc-merged-head-no-grid.pdf, browser-zebra-no-rules.pdf, timetable-no-grid.pdf
                           the same three without their cells' rules: only the fills show the
                           cells
  census-wrapped-heads.pdf the census table 11 cm wide: its heads wrap to two lines
  calc-rule-styles.pdf     Calc: rows ruled under by dotted, dashed, double, thin, medium dashed,
                           hair and dash-dot borders (dash arrays, two parallel lines)
  browser-rule-styles.pdf  Chromium: rows ruled under by dotted, dashed and double borders (rows
                           of small filled boxes, two thin bars) and a table in a dashed box
Each kind is written as soon as it is made; the exit status is 1 when one could not be.
Needs LibreOffice (Writer and Calc), chromium and python3-openpyxl (pdflatex with booktabs for the
LaTeX kind).
"""
import functools
import os
import random
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

WORDS = ("account area average balance board budget cases change county court data district estimate "
         "figure group growth harbour health income index labour level market measure number office "
         "output period person place price rate record region report return revenue sample school "
         "sector service share source stock survey total trade trend unit value volume year").split()
PLACES = ["North coast", "Upper valley", "Harbour", "Lake district", "Old town", "Plains", "River mouth",
          "East hills", "West bank", "Midlands", "Forest", "Islands", "Capital", "Border", "Moor",
          "South reach", "Marsh", "Downs", "Heath", "Bay"]


def soffice_pdf(src, outdir):
    prof = tempfile.mkdtemp(prefix='lo-profile-')
    try:
        subprocess.run(['soffice', f'-env:UserInstallation=file://{prof}', '--headless', '--convert-to', 'pdf',
                        '--outdir', outdir, src], capture_output=True, timeout=600, check=True)
    finally:
        shutil.rmtree(prof, ignore_errors=True)


def chromium_pdf(page, name, out, work):
    """Prints an HTML page with Chromium into OUT/name.pdf."""
    src = os.path.join(work, name + '.html')
    with open(src, 'w', encoding='utf-8') as f:
        f.write(page)
    prof = tempfile.mkdtemp(prefix='chromium-', dir=work)
    subprocess.run(['chromium', '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
                    '--disable-component-update', '--disable-sync', '--no-first-run', f'--user-data-dir={prof}',
                    '--no-pdf-header-footer', f'--print-to-pdf={os.path.join(out, name + ".pdf")}',
                    'file://' + src], capture_output=True, timeout=300, check=True)


def calc_pdf(wb, name, out, work):
    src = os.path.join(work, name + '.xlsx')
    wb.save(src)
    soffice_pdf(src, work)
    shutil.move(os.path.join(work, name + '.pdf'), os.path.join(out, name + '.pdf'))


def writer_pdf(doc, name, out, work):
    src = os.path.join(work, name + '.fodt')
    with open(src, 'w', encoding='utf-8') as f:
        f.write(doc)
    soffice_pdf(src, work)
    shutil.move(os.path.join(work, name + '.pdf'), os.path.join(out, name + '.pdf'))


def words(rng, a, b):
    return ' '.join(rng.choice(WORDS) for _ in range(rng.randint(a, b)))


def calc(rng, out, work):
    import openpyxl
    from openpyxl.styles import Border, Font, PatternFill, Side, Alignment
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Register'
    thin = Side(style='thin', color='000000')
    box = Border(left=thin, right=thin, top=thin, bottom=thin)
    head = PatternFill('solid', fgColor='1F4E79')
    band = PatternFill('solid', fgColor='DDEBF7')
    titles = ['No.', 'Region', 'Office', 'Cases', 'Closed', 'Open', 'Rate %']
    for c, t in enumerate(titles, 1):
        cell = ws.cell(row=1, column=c, value=t)
        cell.font = Font(bold=True, color='FFFFFF')
        cell.fill = head
        cell.border = box
    for r in range(2, 152):
        cases = rng.randint(50, 9000)
        closed = rng.randint(0, cases)
        row = [r - 1, rng.choice(PLACES), rng.choice(WORDS).capitalize() + ' ' + rng.choice(WORDS),
               cases, closed, cases - closed, round(100.0 * closed / cases, 1)]
        for c, v in enumerate(row, 1):
            cell = ws.cell(row=r, column=c, value=v)
            cell.border = box
            if r % 2 == 1:
                cell.fill = band
            if c >= 4:
                cell.alignment = Alignment(horizontal='right')
    for col, w in zip('ABCDEFG', (6, 16, 22, 9, 9, 9, 9)):
        ws.column_dimensions[col].width = w
    ws.print_title_rows = '1:1'
    ws.sheet_properties.pageSetUpPr.fitToPage = True
    ws.page_setup.fitToWidth = 1
    ws.page_setup.fitToHeight = 0
    calc_pdf(wb, 'calc-ruled-shaded', out, work)


def browser(rng, out, work):
    rows = []
    for r in range(70):
        note = words(rng, 2, 5) if rng.random() < 0.6 else words(rng, 14, 34)
        rows.append('<tr><td>%d</td><td>%s</td><td>%s</td><td class="n">%d</td><td class="n">%s</td></tr>' % (
            r + 1, escape(rng.choice(PLACES)), escape(note.capitalize() + '.'), rng.randint(1, 99999),
            '%.2f' % rng.uniform(0, 1000)))
    page = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Inspections</title><style>'
            'body{font-family:"Liberation Sans",Arial,sans-serif;font-size:10pt;margin:0}'
            'table{border-collapse:collapse;width:100%%}th,td{border:1px solid #444;padding:3px 5px;vertical-align:top}'
            'th{background:#e8e8e8;text-align:left}td.n{text-align:right}td:nth-child(3){width:45%%}'
            '@page{size:letter;margin:0.6in}</style></head><body><h2>Inspections of the quarter</h2>'
            '<p>%s</p><table><thead><tr><th>No.</th><th>Place</th><th>Finding</th><th>Units</th><th>Cost</th></tr>'
            '</thead><tbody>%s</tbody></table></body></html>') % (escape(words(rng, 30, 40).capitalize() + '.'),
                                                                  ''.join(rows))
    chromium_pdf(page, 'browser-long-table', out, work)


def latex(rng, out, work):
    short = []
    for place in rng.sample(PLACES, 8):
        short.append('%s & %d & %d & %.1f & %.1f \\\\' % (place, rng.randint(100, 9999), rng.randint(100, 9999),
                                                          rng.uniform(0, 99), rng.uniform(0, 99)))
    long_rows = []
    for k in range(120):
        long_rows.append('%d & %s & %s & %d & %.2f \\\\' % (k + 1, rng.choice(PLACES), rng.choice(WORDS),
                                                           rng.randint(1, 5000), rng.uniform(0, 100)))
    doc = r'''\documentclass[11pt]{article}
\usepackage[margin=1in]{geometry}
\usepackage{booktabs,longtable}
\begin{document}
\section{Results}
%s

\begin{table}[h]
\centering
\caption{Counts and shares by area.}
\begin{tabular}{lrrrr}
\toprule
 & \multicolumn{2}{c}{Counts} & \multicolumn{2}{c}{Shares (\%%)} \\
\cmidrule(lr){2-3}\cmidrule(lr){4-5}
Area & First & Second & First & Second \\
\midrule
%s
\bottomrule
\end{tabular}
\end{table}

%s

\begin{longtable}{rllrr}
\caption{The full register.}\\
\toprule
No. & Area & Item & Units & Share \\
\midrule
\endfirsthead
\toprule
No. & Area & Item & Units & Share \\
\midrule
\endhead
\bottomrule
\endfoot
%s
\end{longtable}
\end{document}
''' % (words(rng, 80, 120).capitalize() + '.', '\n'.join(short), words(rng, 60, 90).capitalize() + '.',
       '\n'.join(long_rows))
    tex = os.path.join(work, 'latex-booktabs.tex')
    with open(tex, 'w') as f:
        f.write(doc)
    for _ in range(2):
        subprocess.run(['pdflatex', '-interaction=nonstopmode', '-output-directory', work, tex],
                       capture_output=True, timeout=300)
    shutil.move(os.path.join(work, 'latex-booktabs.pdf'), os.path.join(out, 'latex-booktabs.pdf'))


NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"')
RULE = '0.75pt solid #000000'


def fodt(body, styles, landscape=False, columns=1):
    cols = ('<style:columns fo:column-count="%d" fo:column-gap="0.8cm"/>' % columns) if columns > 1 else ''
    layout = ('<office:automatic-styles><style:page-layout style:name="pm1"><style:page-layout-properties '
              'fo:page-width="%s" fo:page-height="%s" fo:margin="2cm" style:print-orientation="%s">%s'
              '</style:page-layout-properties></style:page-layout>%s</office:automatic-styles><office:master-styles>'
              '<style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>') % (
        (('27.94cm', '21.59cm', 'landscape') if landscape else ('21.59cm', '27.94cm', 'portrait')) + (cols, styles))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s office:version="1.3" '
            'office:mimetype="application/vnd.oasis.opendocument.text">%s<office:body><office:text>%s'
            '</office:text></office:body></office:document>\n') % (NS, layout, body)


def cell_style(name, top=False, bottom=False, left=False, right=False, fill=None):
    """A cell's style; a side is ruled when True, double-ruled when 'double'."""
    props = 'fo:padding-left="0.1cm" fo:padding-right="0.1cm" fo:padding-top="0.03cm" fo:padding-bottom="0.03cm"'
    for side, on in (('top', top), ('bottom', bottom), ('left', left), ('right', right)):
        if on == 'double':
            props += (' fo:border-%s="1.5pt double #000000" style:border-line-width-%s="0.02cm 0.02cm 0.02cm"'
                      % (side, side))
        else:
            props += ' fo:border-%s="%s"' % (side, RULE if on else 'none')
    if fill:
        props += ' fo:background-color="%s"' % fill
    return ('<style:style style:name="%s" style:family="table-cell"><style:table-cell-properties %s/>'
            '</style:style>') % (name, props)


def p(text, style='P'):
    return '<text:p text:style-name="%s">%s</text:p>' % (style, escape(text))


def tc(style, text, pstyle='P', span=1, rows=1):
    """A cell over span columns and rows rows; the covered cells of its own row follow it (those of the
    rows under it are the caller's)."""
    extra = ' table:number-columns-spanned="%d"' % span if span > 1 else ''
    extra += ' table:number-rows-spanned="%d"' % rows if rows > 1 else ''
    out = '<table:table-cell table:style-name="%s"%s office:value-type="string">%s</table:table-cell>' % (
        style, extra, p(text, pstyle))
    return out + '<table:covered-table-cell/>' * (span - 1)


PARA_STYLES = ('<style:style style:name="P" style:family="paragraph"><style:text-properties fo:font-size="9pt" '
               'style:font-name="Liberation Sans"/></style:style>'
               '<style:style style:name="N" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/>'
               '<style:text-properties fo:font-size="9pt"/></style:style>'
               '<style:style style:name="H" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/>'
               '<style:text-properties fo:font-size="9pt" fo:font-weight="bold"/></style:style>'
               '<style:style style:name="Note" style:family="paragraph"><style:text-properties fo:font-size="7.5pt"/>'
               '</style:style>')


def statistics(rng, out, work):
    styles = PARA_STYLES + ''.join([
        cell_style('Top', top=True), cell_style('TopBottom', top=True, bottom=True), cell_style('Bottom', bottom=True),
        cell_style('Plain'), cell_style('Total', top=True, bottom=True, fill='#EDEDED')])
    cols = 7
    body = [p('Table 4. Households, income and spending by region, 2019 and 2023', 'H'),
            '<table:table table:name="T1"><table:table-column table:number-columns-repeated="%d"/>' % cols,
            '<table:table-row>', tc('Top', 'Region'), tc('TopBottom', 'Households (thousands)', 'H', 2),
            tc('TopBottom', 'Median income ($)', 'H', 2), tc('TopBottom', 'Spending share (%)', 'H', 2),
            '</table:table-row><table:table-row>', tc('Bottom', '')]
    for _ in range(3):
        body += [tc('Bottom', '2019', 'H'), tc('Bottom', '2023', 'H')]
    body.append('</table:table-row>')
    for k, place in enumerate(rng.sample(PLACES, 18)):
        body.append('<table:table-row>' + tc('Plain', place))
        for c in range(cols - 1):
            v = rng.randint(100, 9999) if c < 2 else (rng.randint(30000, 99000) if c < 4 else rng.uniform(5, 60))
            body.append(tc('Plain', ('%.1f' % v) if isinstance(v, float) else '{:,}'.format(v), 'N'))
        body.append('</table:table-row>')
    body.append('<table:table-row>' + tc('Total', 'All regions'))
    for c in range(cols - 1):
        body.append(tc('Total', '{:,}'.format(rng.randint(10000, 99999)), 'N'))
    body.append('</table:table-row></table:table>')
    body += [p('Note: Figures may not add to totals because of rounding. ' + words(rng, 20, 30) + '.', 'Note'),
             p('Source: ' + words(rng, 6, 10).capitalize() + ' survey.', 'Note'),
             p(words(rng, 90, 140).capitalize() + '.')]
    writer_pdf(fodt(''.join(body), styles), 'writer-statistics', out, work)


def page_of_table(rng, out, work):
    styles = PARA_STYLES + cell_style('Box', True, True, True, True) + cell_style('Head', True, True, True, True,
                                                                                  '#C6D9F1')
    cols = 8
    body = ['<table:table table:name="T1"><table:table-column table:number-columns-repeated="%d"/>' % cols,
            '<table:table-header-rows><table:table-row>']
    body += [tc('Head', t, 'H') for t in ('Date', 'Company', 'City', 'County', 'Jobs', 'Type', 'Notice', 'Effective')]
    body.append('</table:table-row></table:table-header-rows>')
    for k in range(90):
        body.append('<table:table-row>')
        body += [tc('Box', '%02d/%02d/2016' % (rng.randint(1, 12), rng.randint(1, 28))),
                 tc('Box', rng.choice(WORDS).capitalize() + ' ' + rng.choice(['Inc.', 'LLC', 'Corp.', 'Co.'])),
                 tc('Box', rng.choice(PLACES)), tc('Box', rng.choice(PLACES)), tc('Box', str(rng.randint(5, 900)), 'N'),
                 tc('Box', rng.choice(['Closure', 'Layoff'])), tc('Box', '%02d/%02d/2016' % (rng.randint(1, 12), 1)),
                 tc('Box', '%02d/%02d/2016' % (rng.randint(1, 12), 15))]
        body.append('</table:table-row>')
    body.append('</table:table>')
    writer_pdf(fodt(''.join(body), styles, landscape=True), 'writer-page-of-table', out, work)


def calc_merged_head(rng, out, work, grid=True):
    """A Calc sheet: a navy row of merged cells over column groups, two light-blue rows under it, and body
    rows filled white, green or salmon by their change (fills set on the cells, as conditional formats
    print); every cell ruled, or without grid none (the fills alone show the cells)."""
    import openpyxl
    from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Sales'
    thin = Side(style='thin', color='7F7F7F')
    box = Border(left=thin, right=thin, top=thin, bottom=thin) if grid else Border()
    navy, light = PatternFill('solid', fgColor='1F3864'), PatternFill('solid', fgColor='BDD7EE')
    fills = {'up': PatternFill('solid', fgColor='C6EFCE'), 'down': PatternFill('solid', fgColor='F8CBAD'),
             'flat': PatternFill('solid', fgColor='FFFFFF')}
    heads = [(1, [('Region', 1), ('2022', 3), ('2023', 2), ('Change', 1)], navy, 'FFFFFF'),
             (2, [('', 1), ('Sales', 2), ('Remarks', 1), ('Sales', 2), ('Growth', 1)], light, '1F3864'),
             (3, [('Name', 1), ('Volume', 1), ('Revenue', 1), ('Note', 1), ('Volume', 1), ('Revenue', 1),
                  ('Change %', 1)], light, '000000')]
    for r, cells, fill, colour in heads:
        c = 1
        for text, span in cells:
            for k in range(span):
                cell = ws.cell(row=r, column=c + k)
                cell.fill, cell.border = fill, box
            cell = ws.cell(row=r, column=c, value=text or None)
            cell.font = Font(bold=True, color=colour)
            cell.alignment = Alignment(horizontal='center', vertical='center', wrap_text=True)
            if span > 1:
                ws.merge_cells(start_row=r, start_column=c, end_row=r, end_column=c + span - 1)
            c += span
    notes = ['', '', 'audited', 'estimate', 'new office', 'late return', '', 'see annex', 'revised', '']
    for k, place in enumerate(rng.sample(PLACES, 20) + rng.sample(PLACES, 10)):
        v22 = rng.randint(200, 9000)
        v23 = max(50, int(v22 * rng.uniform(0.8, 1.25)))
        r22, r23 = v22 * rng.uniform(8, 30), v23 * rng.uniform(8, 30)
        change = round(100.0 * (r23 - r22) / r22, 1)
        row = [place, v22, round(r22, 2), rng.choice(notes) or None, v23, round(r23, 2), change]
        fill = fills['up' if change > 5 else 'down' if change < -5 else 'flat']
        for c, v in enumerate(row, 1):
            cell = ws.cell(row=4 + k, column=c, value=v)
            cell.fill, cell.border = fill, box
            if c in (3, 6):
                cell.number_format = '#,##0.00'
            if c == 7:
                cell.number_format = '0.0'
    for col, w in zip('ABCDEFG', (16, 10, 13, 13, 10, 13, 10)):
        ws.column_dimensions[col].width = w
    ws.sheet_properties.pageSetUpPr.fitToPage = True
    ws.page_setup.fitToWidth = 1
    ws.page_setup.fitToHeight = 0
    calc_pdf(wb, 'calc-merged-head-by-value' if grid else 'calc-merged-head-no-grid', out, work)


def browser_spans(rng, out, work, rules=True):
    """Two web tables printed by Chromium: Region and Site blocks of rowspans under a head with a colspan,
    and a register with a #ddd head and a #f4f4f4 zebra, its rows ruled in light grey or not at all."""
    rows = []
    for region in rng.sample(PLACES, 4):
        sites = rng.randint(2, 4)
        for s in range(sites):
            cells = ''
            if s == 0:
                cells += '<td rowspan="%d">%s</td>' % (sites, escape(region))
            cells += '<td>%s %d</td>' % (escape(rng.choice(WORDS).capitalize()), rng.randint(1, 40))
            cells += ''.join('<td class="n">%s</td>' % '{:,}'.format(rng.randint(100, 99999)) for _ in range(4))
            cells += '<td>%s</td>' % escape(words(rng, 1, 5).capitalize())
            rows.append('<tr>%s</tr>' % cells)
    spans = ('<table class="spans"><thead><tr><th rowspan="2">Region</th><th rowspan="2">Site</th>'
             '<th colspan="2">Visitors</th><th colspan="2">Revenue ($)</th><th rowspan="2">Remarks</th></tr>'
             '<tr><th>2022</th><th>2023</th><th>2022</th><th>2023</th></tr></thead><tbody>%s</tbody></table>'
             % ''.join(rows))
    reg = []
    for k in range(34):
        reg.append('<tr><td>%d</td><td>%s</td><td>%s</td><td>%02d/%02d/2024</td><td class="n">%.2f</td></tr>' % (
            k + 1, escape(rng.choice(WORDS).capitalize() + ' ' + rng.choice(WORDS)), escape(rng.choice(PLACES)),
            rng.randint(1, 28), rng.randint(1, 12), rng.uniform(5, 900)))
    register = ('<table class="reg"><thead><tr><th>No.</th><th>Entry</th><th>Place</th><th>Date</th>'
                '<th>Amount</th></tr></thead><tbody>%s</tbody></table>' % ''.join(reg))
    page = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Visits</title><style>'
            'body{font-family:"Liberation Sans",Arial,sans-serif;font-size:10pt;margin:0}'
            'table{border-collapse:collapse;width:100%%;margin:8pt 0 14pt}'
            'table.spans th,table.spans td{border:1px solid #666;padding:3px 5px;vertical-align:top}'
            'table.spans th{background:#d9d9d9}'
            'table.reg th,table.reg td{padding:3px 6px;text-align:left;border-bottom:%s}'
            'table.reg th{background:#ddd;border-bottom:%s}'
            'table.reg tbody tr:nth-child(even){background:#f4f4f4}'
            'td.n{text-align:right}@page{size:letter;margin:0.6in}</style></head><body>'
            '<h2>Visits by region and site</h2><p>%s</p>%s<h2>Register of entries</h2>%s</body></html>') % (
        '1px solid #ccc' if rules else 'none', '1px solid #999' if rules else 'none',
        escape(words(rng, 25, 35).capitalize() + '.'), spans, register)
    chromium_pdf(page, 'browser-spans-zebra' if rules else 'browser-zebra-no-rules', out, work)


def invoice(rng, out, work):
    """An invoice printed by Chromium: item rows, a rule above the total and a double rule under it."""
    items, subtotal = [], 0.0
    for _ in range(rng.randint(7, 10)):
        qty, price = rng.randint(1, 12), round(rng.uniform(4, 400), 2)
        subtotal += qty * price
        items.append('<tr><td>%s</td><td class="n">%d</td><td class="n">%.2f</td><td class="n">%.2f</td></tr>' % (
            escape((words(rng, 2, 4) + ' ' + rng.choice(['service', 'supply', 'parts', 'hours'])).capitalize()),
            qty, price, qty * price))
    tax = round(subtotal * 0.2, 2)
    page = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Invoice</title><style>'
            'body{font-family:"Liberation Sans",Arial,sans-serif;font-size:10pt;margin:0}'
            '.from{float:left}.to{float:right;text-align:right}.clear{clear:both;height:20pt}'
            'table{border-collapse:collapse;width:100%%}td,th{padding:4px 6px}th{text-align:left;'
            'border-bottom:1px solid #000}th.n,td.n{text-align:right}tr.sub td{padding-top:10px}'
            'tr.total td.t{border-top:1px solid #000;border-bottom:3px double #000;font-weight:bold}'
            '@page{size:A4;margin:0.8in}</style></head><body>'
            '<div class="from"><b>%s Works Ltd</b><br>12 %s Road<br>%s</div>'
            '<div class="to"><b>INVOICE</b><br>No. %d<br>Date: %02d/%02d/2024</div><div class="clear"></div>'
            '<p>Bill to: %s<br>%s</p><table><thead><tr><th>Description</th><th class="n">Qty</th>'
            '<th class="n">Unit price</th><th class="n">Amount</th></tr></thead><tbody>%s'
            '<tr class="sub"><td></td><td></td><td class="n">Subtotal</td><td class="n">%.2f</td></tr>'
            '<tr><td></td><td></td><td class="n">Tax 20%%</td><td class="n">%.2f</td></tr>'
            '<tr class="total"><td></td><td></td><td class="n t">Total</td><td class="n t">%.2f</td></tr>'
            '</tbody></table><p>Payment within 30 days. %s.</p></body></html>') % (
        escape(rng.choice(WORDS).capitalize()), escape(rng.choice(WORDS).capitalize()), escape(rng.choice(PLACES)),
        rng.randint(1000, 9999), rng.randint(1, 28), rng.randint(1, 12),
        escape(rng.choice(WORDS).capitalize() + ' ' + rng.choice(['Inc.', 'LLC', 'Corp.'])),
        escape(rng.choice(PLACES)), ''.join(items), subtotal, tax, subtotal + tax,
        escape(words(rng, 12, 20).capitalize()))
    chromium_pdf(page, 'invoice', out, work)


def balance_sheet(rng, out, work):
    """A Writer balance sheet: rules under the column heads and over subtotals and totals (a double rule
    under the totals), no vertical rules."""
    styles = PARA_STYLES + ''.join([
        cell_style('Plain'), cell_style('Under', bottom=True), cell_style('Over', top=True),
        cell_style('Total', top=True, bottom='double'),
        '<style:style style:name="B" style:family="paragraph"><style:text-properties fo:font-size="9pt" '
        'fo:font-weight="bold"/></style:style>',
        '<style:style style:name="NB" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/>'
        '<style:text-properties fo:font-size="9pt" fo:font-weight="bold"/></style:style>',
        '<style:style style:name="BS" style:family="table"><style:table-properties style:width="15cm" '
        'table:align="left"/></style:style>',
        '<style:style style:name="BS.A" style:family="table-column"><style:table-column-properties '
        'style:column-width="8cm"/></style:style>',
        '<style:style style:name="BS.B" style:family="table-column"><style:table-column-properties '
        'style:column-width="1.6cm"/></style:style>',
        '<style:style style:name="BS.C" style:family="table-column"><style:table-column-properties '
        'style:column-width="2.7cm"/></style:style>'])

    def money(v):
        return '{:,}'.format(v) if v >= 0 else '({:,})'.format(-v)

    def row(label, note, a, b, style='Plain', bold=False):
        cells = tc('Plain', label, 'B' if bold else 'P') + tc('Plain', note, 'N')
        cells += tc(style, money(a) if a is not None else '', 'NB' if bold else 'N')
        cells += tc(style, money(b) if b is not None else '', 'NB' if bold else 'N')
        return '<table:table-row>%s</table:table-row>' % cells

    def section(title, names):
        lines, ta, tb = [row(title, '', None, None, bold=True)], 0, 0
        for k, n in enumerate(names):
            a, b = rng.randint(1000, 90000), rng.randint(1000, 90000)
            ta, tb = ta + a, tb + b
            lines.append(row(n, str(rng.randint(3, 19)) if rng.random() < 0.5 else '', a, b))
        lines.append(row('', '', ta, tb, 'Over', bold=True))
        return lines, ta, tb

    body = [p('Statement of financial position at 31 December 2023', 'H'),
            '<table:table table:name="BS" table:style-name="BS"><table:table-column table:style-name="BS.A"/>'
            '<table:table-column table:style-name="BS.B"/>'
            '<table:table-column table:style-name="BS.C" table:number-columns-repeated="2"/>',
            '<table:table-row>' + tc('Plain', '') + tc('Under', 'Note', 'NB') + tc('Under', '2023', 'NB') +
            tc('Under', '2022', 'NB') + '</table:table-row>']
    rows1, a1, b1 = section('Non-current assets', ['Property, plant and equipment', 'Intangible assets',
                                                   'Investments', 'Deferred tax assets'])
    rows2, a2, b2 = section('Current assets', ['Inventories', 'Trade receivables', 'Prepayments',
                                               'Cash and cash equivalents'])
    body += rows1 + rows2 + [row('Total assets', '', a1 + a2, b1 + b2, 'Total', bold=True)]
    rows3, a3, b3 = section('Equity', ['Share capital', 'Retained earnings', 'Other reserves'])
    rows4, a4, b4 = section('Non-current liabilities', ['Borrowings', 'Provisions'])
    rows5, a5, b5 = section('Current liabilities', ['Trade payables', 'Current tax', 'Short-term borrowings'])
    body += [row('', '', None, None)] + rows3 + rows4 + rows5
    body += [row('Total equity and liabilities', '', a3 + a4 + a5, b3 + b4 + b5, 'Total', bold=True),
             '</table:table>', p('The notes on pages 12 to 30 are part of these statements. ' +
                                 words(rng, 20, 30).capitalize() + '.', 'Note')]
    writer_pdf(fodt(''.join(body), styles), 'balance-sheet', out, work)


def census(rng, out, work, width=None):
    """A Writer statistical table: "2005" and "2010" over "Estimate" and "Margin of error (±)", a
    "Difference" column, rules under the upper heads, top and bottom rules, column rules in the body;
    the page's width, or width cm, where the heads wrap."""
    styles = PARA_STYLES + ''.join([
        cell_style('HTopBottom', top=True, bottom=True), cell_style('HBottom', bottom=True),
        cell_style('First', left=False), cell_style('Col', left=True), cell_style('FirstEnd', bottom=True),
        cell_style('ColEnd', left=True, bottom=True)])
    columns = '<table:table-column table:number-columns-repeated="6"/>'
    if width:
        # The county's column a quarter of the width, the five others alike.
        styles += ('<style:style style:name="T1" style:family="table"><style:table-properties style:width="%.2fcm" '
                   'table:align="left"/></style:style>' % width)
        for name, w in (('T1.A', width / 4), ('T1.B', width * 3 / 20)):
            styles += ('<style:style style:name="%s" style:family="table-column"><style:table-column-properties '
                       'style:column-width="%.2fcm"/></style:style>' % (name, w))
        columns = ('<table:table-column table:style-name="T1.A"/>'
                   '<table:table-column table:style-name="T1.B" table:number-columns-repeated="5"/>')
    body = [p('Table 2. Households with broadband access by county: 2005 and 2010', 'H'),
            '<table:table table:name="T1"%s>%s' % (' table:style-name="T1"' if width else '', columns),
            '<table:table-row>', tc('HTopBottom', 'County', 'H', rows=2), tc('HTopBottom', '2005', 'H', span=2),
            tc('HTopBottom', '2010', 'H', span=2), tc('HTopBottom', 'Difference', 'H', rows=2),
            '</table:table-row><table:table-row><table:covered-table-cell/>',
            tc('HBottom', 'Estimate', 'H'), tc('HBottom', 'Margin of error (±)', 'H'), tc('HBottom', 'Estimate', 'H'),
            tc('HBottom', 'Margin of error (±)', 'H'), '<table:covered-table-cell/></table:table-row>']
    counties = rng.sample(PLACES, 16)
    for k, county in enumerate(counties):
        end = k == len(counties) - 1
        e5, e10 = rng.randint(2000, 90000), rng.randint(2000, 90000)
        cells = [tc('FirstEnd' if end else 'First', county + ' County')]
        for v in ('{:,}'.format(e5), '{:,}'.format(rng.randint(100, 3000)), '{:,}'.format(e10),
                  '{:,}'.format(rng.randint(100, 3000)), '{:+,}'.format(e10 - e5)):
            cells.append(tc('ColEnd' if end else 'Col', v, 'N'))
        body.append('<table:table-row>%s</table:table-row>' % ''.join(cells))
    body += ['</table:table>', p('Source: ' + words(rng, 5, 8).capitalize() + ' survey. Margins of error are '
                                 'at the 90 percent level.', 'Note'), p(words(rng, 80, 110).capitalize() + '.')]
    writer_pdf(fodt(''.join(body), styles), 'census-wrapped-heads' if width else 'census-grouped-heads', out, work)


def framed_table(rng, out, work):
    """A two-column Writer page whose text wraps around a frame anchored beside it; the frame holds a
    table with a shaded head and ruled cells, one item "Crane" at "€ 88.00"."""
    styles = PARA_STYLES + ''.join([
        cell_style('Box', True, True, True, True), cell_style('Head', True, True, True, True, '#D9D9D9'),
        '<style:style style:name="Body" style:family="paragraph"><style:paragraph-properties fo:text-align="justify" '
        'fo:margin-bottom="0.2cm"/><style:text-properties fo:font-size="10pt"/></style:style>',
        # Without the parent "Frame" Writer takes the frame for a drawing's text box, which holds no table.
        '<style:style style:name="fr1" style:family="graphic" style:parent-style-name="Frame">'
        '<style:graphic-properties style:wrap="parallel" '
        'style:number-wrapped-paragraphs="no-limit" fo:margin-right="0.3cm" fo:margin-bottom="0.2cm" '
        'style:horizontal-pos="left" style:horizontal-rel="paragraph" style:vertical-pos="top" '
        'style:vertical-rel="paragraph" fo:border="none" fo:padding="0cm"/></style:style>',
        '<style:style style:name="Prices" style:family="table"><style:table-properties style:width="5.2cm" '
        'table:align="margins"/></style:style>'])
    items = [('Crane', 88.00)] + [(rng.choice(WORDS).capitalize(), round(rng.uniform(5, 150), 2)) for _ in range(6)]
    rng.shuffle(items)
    table = ['<table:table table:name="Prices" table:style-name="Prices"><table:table-column table:number-columns-repeated="2"/>',
             '<table:table-row>', tc('Head', 'Item', 'H'), tc('Head', 'Price', 'H'), '</table:table-row>']
    for name, price in items:
        table.append('<table:table-row>%s%s</table:table-row>' % (tc('Box', name), tc('Box', '€ %.2f' % price, 'N')))
    table.append('</table:table>')
    frame = ('<draw:frame draw:style-name="fr1" draw:name="Frame1" text:anchor-type="paragraph" svg:width="5.2cm" '
             'draw:z-index="0"><draw:text-box fo:min-height="1cm">%s</draw:text-box></draw:frame>' % ''.join(table))
    body = [p('Hire rates for the season', 'H')]
    for k in range(9):
        text = escape(words(rng, 70, 100).capitalize() + '.')
        if k == 1:
            body.append('<text:p text:style-name="Body">%s%s</text:p>' % (frame, text))
        else:
            body.append('<text:p text:style-name="Body">%s</text:p>' % text)
    writer_pdf(fodt(''.join(body), styles, columns=2), 'writer-framed-table', out, work)


def timetable(rng, out, work, grid=True):
    """A Calc timetable of 24 stops by 37 departures on a landscape page, its head row and its column of
    stops shaded; every cell ruled, or without grid none."""
    import openpyxl
    from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Timetable'
    thin = Side(style='thin', color='808080')
    box = Border(left=thin, right=thin, top=thin, bottom=thin) if grid else Border()
    shade = PatternFill('solid', fgColor='D9D9D9')
    small = Font(size=7)
    stops = ['Central Station', 'Market Square'] + ['%s %s' % (rng.choice(PLACES), rng.choice(
        ['Road', 'Lane', 'School', 'Church', 'Park', 'Bridge', 'Mill', 'Green'])) for _ in range(21)] + ['Airport']
    cell = ws.cell(row=1, column=1, value='Stop / trip')
    cell.fill, cell.border, cell.font = shade, box, Font(size=7, bold=True)
    start = 5 * 60 + 10
    for t in range(37):
        cell = ws.cell(row=1, column=2 + t, value=str(101 + t))
        cell.fill, cell.border, cell.font = shade, box, Font(size=7, bold=True)
        cell.alignment = Alignment(horizontal='center')
    for s, stop in enumerate(stops):
        cell = ws.cell(row=2 + s, column=1, value=stop)
        cell.fill, cell.border, cell.font = shade, box, small
        for t in range(37):
            m = start + t * 25 + s * 3 + (t * s) % 2
            cell = ws.cell(row=2 + s, column=2 + t, value='%02d:%02d' % (m // 60 % 24, m % 60))
            cell.border, cell.font = box, small
            cell.alignment = Alignment(horizontal='center')
    ws.column_dimensions['A'].width = 17
    for t in range(37):
        ws.column_dimensions[openpyxl.utils.get_column_letter(2 + t)].width = 4.6
    ws.page_setup.orientation = 'landscape'
    ws.page_setup.paperSize = ws.PAPERSIZE_A4
    ws.sheet_properties.pageSetUpPr.fitToPage = True
    ws.page_setup.fitToWidth = 1
    ws.page_setup.fitToHeight = 1
    ws.page_margins.left = ws.page_margins.right = 0.4
    calc_pdf(wb, 'timetable' if grid else 'timetable-no-grid', out, work)


def calc_rule_styles(rng, out, work):
    """A Calc sheet whose rows are ruled under by borders of each line style."""
    import openpyxl
    from openpyxl.styles import Border, Font, Side
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Styles'
    for c, t in enumerate(['Border', 'Region', 'Cases', 'Rate %'], 1):
        ws.cell(row=1, column=c, value=t).font = Font(bold=True)
    styles = ['dotted', 'dashed', 'double', 'thin', 'mediumDashed', 'hair', 'dashDot']
    for i, style in enumerate(styles):
        row = [style, rng.choice(PLACES), rng.randint(50, 9000), round(rng.uniform(0, 100), 1)]
        for c, v in enumerate(row, 1):
            cell = ws.cell(row=2 + 2 * i, column=c, value=v)
            cell.border = Border(bottom=Side(style=style, color='000000'))
    for col, w in zip('ABCD', (16, 18, 10, 10)):
        ws.column_dimensions[col].width = w
    calc_pdf(wb, 'calc-rule-styles', out, work)


def browser_rule_styles(rng, out, work):
    """A web page's table whose rows are ruled under dotted, dashed and double, and a table in a dashed box."""
    kinds = ['dot', 'dash', 'dbl', 'plain']
    rows = ''.join('<tr class="%s"><td>%s</td><td>%s</td><td class="n">%d</td></tr>' % (
        kinds[r % 4], escape(rng.choice(PLACES)), escape(words(rng, 2, 5)), rng.randint(1, 9999)) for r in range(8))
    boxed = ''.join('<tr><td>%s</td><td class="n">%d</td></tr>' % (escape(rng.choice(PLACES)), rng.randint(1, 99))
                    for _ in range(3))
    page = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Rule styles</title><style>'
            'body{font-family:"Liberation Sans",Arial,sans-serif;font-size:10pt;margin:0}'
            'table{border-collapse:collapse;width:90%%;margin:10pt 0}td{padding:4px 6px}td.n{text-align:right}'
            'tr.dot td{border-bottom:1px dotted #000}tr.dash td{border-bottom:1px dashed #000}'
            'tr.dbl td{border-bottom:3px double #000}table.box{border:2px dashed #000}'
            '@page{size:letter;margin:0.6in}</style></head><body><h2>Rule styles</h2><table>%s</table>'
            '<table class="box">%s</table></body></html>') % (rows, boxed)
    chromium_pdf(page, 'browser-rule-styles', out, work)


KINDS = [('calc-ruled-shaded', calc), ('browser-long-table', browser), ('latex-booktabs', latex),
         ('writer-statistics', statistics), ('writer-page-of-table', page_of_table),
         ('calc-merged-head-by-value', calc_merged_head), ('browser-spans-zebra', browser_spans),
         ('invoice', invoice), ('balance-sheet', balance_sheet), ('census-grouped-heads', census),
         ('writer-framed-table', framed_table), ('timetable', timetable),
         ('calc-merged-head-no-grid', functools.partial(calc_merged_head, grid=False)),
         ('browser-zebra-no-rules', functools.partial(browser_spans, rules=False)),
         ('timetable-no-grid', functools.partial(timetable, grid=False)),
         ('census-wrapped-heads', functools.partial(census, width=11)),
         ('calc-rule-styles', calc_rule_styles), ('browser-rule-styles', browser_rule_styles)]


def main():
    import argparse
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('outdir')
    ap.add_argument('--seed', type=int, default=7)
    ap.add_argument('--only', help='comma-separated kinds (default: all): ' + ','.join(k for k, _ in KINDS))
    args = ap.parse_args()
    only = args.only.split(',') if args.only else [k for k, _ in KINDS]
    unknown = set(only) - {k for k, _ in KINDS}
    if unknown:
        ap.error('unknown kind ' + ','.join(sorted(unknown)))
    out = os.path.abspath(args.outdir)
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix='table-pages-')
    failed = []
    try:
        for name, make in KINDS:
            if name not in only:
                continue
            if make is latex and not shutil.which('pdflatex'):
                print(f'{name}.pdf: not written, pdflatex is missing (apt-get install texlive-latex-extra)')
                failed.append(name)
                continue
            make(random.Random(args.seed), out, work)
            pdf = os.path.join(out, name + '.pdf')
            info = subprocess.run(['pdfinfo', pdf], capture_output=True, text=True).stdout
            pages = next((line.split()[-1] for line in info.splitlines() if line.startswith('Pages:')), None)
            if pages is None:
                print(f'{name}.pdf: not written')
                failed.append(name)
            else:
                print(f'{name}.pdf: {pages} pages', flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
