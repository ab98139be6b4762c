#!/usr/bin/python3
"""Writes PDFs of tables as users bring them, each made by the program that makes such files,
for table_fidelity.py. Seeded: the same seed gives the same documents.

make_table_pages.py OUTDIR [--seed N]

  calc-ruled-shaded.pdf    a spreadsheet (LibreOffice Calc) of 150 ruled rows, a filled header and
                           every other row shaded, printed over several pages
  browser-long-table.pdf   a web page's table of 70 rows whose cells wrap to one, two or three
                           lines, printed by Chromium
  latex-booktabs.pdf       a pdflatex article with a booktabs table (three rules and a cmidrule)
                           and a booktabs longtable over three pages
  writer-statistics.pdf    a statistical table as agencies publish them (LibreOffice Writer): a
                           head of two lines ruled above and below, column groups, a rule over
                           the total, notes under it, no vertical rules
  writer-page-of-table.pdf a Writer table of ruled rows filling its page from top to foot
Needs LibreOffice (Writer and Calc), chromium, pdflatex with booktabs and python3-openpyxl.
"""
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
    src = os.path.join(work, 'calc-ruled-shaded.xlsx')
    wb.save(src)
    soffice_pdf(src, work)
    shutil.move(os.path.join(work, 'calc-ruled-shaded.pdf'), os.path.join(out, 'calc-ruled-shaded.pdf'))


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
    src = os.path.join(work, 'browser.html')
    with open(src, 'w') as f:
        f.write(page)
    prof = tempfile.mkdtemp(prefix='chromium-', dir=work)
    subprocess.run(['chromium', '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
                    '--disable-component-update', '--disable-sync', '--no-first-run', f'--user-data-dir={prof}',
                    '--no-pdf-header-footer', f'--print-to-pdf={os.path.join(out, "browser-long-table.pdf")}',
                    'file://' + src], capture_output=True, timeout=300, check=True)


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
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"')
RULE = '0.75pt solid #000000'


def fodt(body, styles, landscape=False):
    layout = ('<office:automatic-styles><style:page-layout style:name="pm1"><style:page-layout-properties '
              'fo:page-width="%s" fo:page-height="%s" fo:margin="2cm" style:print-orientation="%s"/>'
              '</style:page-layout>%s</office:automatic-styles><office:master-styles><style:master-page '
              'style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>') % (
        (('27.94cm', '21.59cm', 'landscape') if landscape else ('21.59cm', '27.94cm', 'portrait')) + (styles,))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s office:version="1.3" '
            'office:mimetype="application/vnd.oasis.opendocument.text">%s<office:body><office:text>%s'
            '</office:text></office:body></office:document>\n') % (NS, layout, body)


def cell_style(name, top=False, bottom=False, left=False, right=False, fill=None):
    props = 'fo:padding-left="0.1cm" fo:padding-right="0.1cm" fo:padding-top="0.03cm" fo:padding-bottom="0.03cm"'
    for side, on in (('top', top), ('bottom', bottom), ('left', left), ('right', right)):
        props += ' fo:border-%s="%s"' % (side, RULE if on else 'none')
    if fill:
        props += ' fo:background-color="%s"' % fill
    return ('<style:style style:name="%s" style:family="table-cell"><style:table-cell-properties %s/>'
            '</style:style>') % (name, props)


def p(text, style='P'):
    return '<text:p text:style-name="%s">%s</text:p>' % (style, escape(text))


def tc(style, text, pstyle='P', span=1):
    extra = ' table:number-columns-spanned="%d"' % span if span > 1 else ''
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
    src = os.path.join(work, 'writer-statistics.fodt')
    with open(src, 'w') as f:
        f.write(fodt(''.join(body), styles))
    soffice_pdf(src, work)
    shutil.move(os.path.join(work, 'writer-statistics.pdf'), os.path.join(out, 'writer-statistics.pdf'))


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
    src = os.path.join(work, 'writer-page-of-table.fodt')
    with open(src, 'w') as f:
        f.write(fodt(''.join(body), styles, landscape=True))
    soffice_pdf(src, work)
    shutil.move(os.path.join(work, 'writer-page-of-table.pdf'), os.path.join(out, 'writer-page-of-table.pdf'))


def main():
    args = sys.argv[1:]
    seed = 7
    if '--seed' in args:
        i = args.index('--seed')
        seed = int(args[i + 1])
        del args[i:i + 2]
    if len(args) != 1:
        sys.exit(__doc__)
    out = os.path.abspath(args[0])
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix='table-pages-')
    try:
        for make in (calc, browser, latex, statistics, page_of_table):
            make(random.Random(seed), out, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in sorted(os.listdir(out)):
        if f.endswith('.pdf'):
            n = subprocess.run(['pdfinfo', os.path.join(out, f)], capture_output=True, text=True).stdout
            pages = next((line.split()[-1] for line in n.splitlines() if line.startswith('Pages:')), '?')
            print(f'{f}: {pages} pages')


if __name__ == '__main__':
    main()
