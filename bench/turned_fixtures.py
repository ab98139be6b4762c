#!/usr/bin/env python3
"""Writes small one-page PDFs that show turned pages, for bench/turned_pages.py.

turned_fixtures.py OUTDIR

  two-column-text.pdf          ~300 words of Helvetica in two columns of lines
  ruled-table.pdf              a table of 6 rows x 4 columns, each cell a rectangle (re ... S)
  NAME-r90/-r180/-r270.pdf     the same page with /Rotate 90, 180, 270
  NAME-cm90.pdf                the same content drawn turned by 90 degrees through a cm
                               matrix inside a landscape MediaBox, no /Rotate
  sideways-margin-line.pdf     an upright page of text with one line of 8 words running up
                               the left margin (a 90-degree text matrix)

turned_pages.py measures each turned copy against the upright page of the same name.
"""
import os
import random
import sys

WIDTH, HEIGHT = 612, 792
FONT_SIZE = 10
LEADING = 12
# Helvetica advance widths (per 1000 units of the font size) for the characters used here.
HELV = {' ': 278, ',': 278, '.': 278, '-': 333}
HELV.update({c: w for c, w in zip('abcdefghijklmnopqrstuvwxyz',
                                  [556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833,
                                   556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500])})
HELV.update({c: w for c, w in zip('ABCDEFGHIJKLMNOPQRSTUVWXYZ',
                                  [667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833,
                                   722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611])})
HELV.update({c: 556 for c in '0123456789'})

WORDS = ("harbour ledger season freight timber orchard quarry council bridge canal survey permit "
         "district weekly figure estimate repair schedule route crew station market storage supply "
         "grain stone tender clinic library volume annual share total ticket fare passenger driver "
         "inspection northern southern morning evening winter summer gravel meadow lantern").split()


def text_width(s, size=FONT_SIZE):
    return sum(HELV.get(c, 556) for c in s) * size / 1000.0


def words(n, seed):
    rng = random.Random(seed)
    out = []
    while len(out) < n:
        sentence = [rng.choice(WORDS) for _ in range(rng.randint(7, 13))]
        sentence[0] = sentence[0].capitalize()
        sentence[-1] += '.'
        out.extend(sentence)
    return out[:n]


def wrap(ws, width):
    lines, cur = [], ''
    for w in ws:
        trial = (cur + ' ' + w) if cur else w
        if cur and text_width(trial) > width:
            lines.append(cur)
            cur = w
        else:
            cur = trial
    if cur:
        lines.append(cur)
    return lines


def esc(s):
    return s.replace('\\', '\\\\').replace('(', '\\(').replace(')', '\\)')


def show(x, y, s, size=FONT_SIZE):
    return f'BT /F1 {size} Tf 1 0 0 1 {x:.2f} {y:.2f} Tm ({esc(s)}) Tj ET\n'


def two_column_content():
    col_w, gap, left, top = 216, 36, 72, 700
    lines = wrap(words(300, 11), col_w)
    per_col = (len(lines) + 1) // 2
    out = show(left, top + 30, 'Field Notes from the Northern District', 14)
    for i, line in enumerate(lines):
        col, row = divmod(i, per_col)
        out += show(left + col * (col_w + gap), top - row * LEADING, line)
    return out


def ruled_table_content():
    cols, rows = 4, 6
    cw, rh, left, top = 117, 24, 72, 660
    cells = [['Depot', 'Grain', 'Timber', 'Stone']]
    rng = random.Random(5)
    for name in ['Northgate', 'Riverside', 'Old Mill', 'Harbour Road', 'Station Yard']:
        cells.append([name] + [str(rng.randint(100, 9999)) for _ in range(3)])
    out = show(left, top + 30, 'Tonnage by depot, winter season', 14)
    out += '0.8 w\n'
    for r in range(rows):
        for c in range(cols):
            out += f'{left + c * cw} {top - (r + 1) * rh} {cw} {rh} re\n'
    out += 'S\n'
    for r in range(rows):
        for c in range(cols):
            out += show(left + c * cw + 6, top - (r + 1) * rh + 8, cells[r][c])
    return out


def margin_line_content():
    out = show(72, 720, 'Notice to the Harbour Council', 14)
    for i, line in enumerate(wrap(words(180, 23), 468)):
        out += show(72, 690 - i * LEADING, line)
    stamp = 'Draft copy for the council meeting of winter season'
    out += f'BT /F1 9 Tf 0 1 -1 0 36 250 Tm ({esc(stamp)}) Tj ET\n'
    return out


def pdf(content, media=(WIDTH, HEIGHT), rotate=0):
    stream = content.encode('latin-1')
    rot = f' /Rotate {rotate}' if rotate else ''
    objs = [
        b'<< /Type /Catalog /Pages 2 0 R >>',
        b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
        (f'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {media[0]} {media[1]}]{rot} '
         f'/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>').encode(),
        b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',
        b'<< /Length %d >>\nstream\n' % len(stream) + stream + b'endstream',
    ]
    out = bytearray(b'%PDF-1.4\n')
    offsets = []
    for i, body in enumerate(objs, 1):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % i + body + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)
    for off in offsets:
        out += b'%010d 00000 n \n' % off
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1, xref)
    return bytes(out)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)

    def write(name, data):
        with open(os.path.join(outdir, name + '.pdf'), 'wb') as f:
            f.write(data)

    for name, content in (('two-column-text', two_column_content()), ('ruled-table', ruled_table_content())):
        write(name, pdf(content))
        for rot in (90, 180, 270):
            write(f'{name}-r{rot}', pdf(content, rotate=rot))
        # Upright (x, y) lands on (HEIGHT - y, x): the page turned a quarter counter-clockwise.
        write(f'{name}-cm90', pdf(f'q 0 1 -1 0 {HEIGHT} 0 cm\n' + content + 'Q\n', media=(HEIGHT, WIDTH)))
    write('sideways-margin-line', pdf(margin_line_content()))


if __name__ == '__main__':
    main()
