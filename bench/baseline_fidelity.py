#!/usr/bin/env python3
"""Where a printed conversion sets the PDF's words, by their baselines.

Usage: baseline_fidelity.py ORIGINAL.pdf PRINTED.pdf [PAGE]

PRINTED is the conversion as its reader prints it (a table_fidelity.py work folder keeps them: LibreOffice's
print of a Word or PowerPoint file, Chromium's of an HTML site). layout_fidelity.py places a word by the top
left corner of its box, which stands the font's ascent above the baseline: a face with another ascent than
the PDF font's moves that corner by an amount that grows with the size, so on a page of several sizes words
set on the PDF's baselines read as moved. Here a word is placed by its first character's origin, on its
baseline. Per page of the PDF: its words, those paired with a word of the same text in the print (nearest
first), and the share of its words within 2 and 10 pt of their place once the page's median shift is
taken off; with PAGE, also that page's words that moved most. Needs pdfminer."""
import statistics
import sys

from pdfminer.high_level import extract_pages
from pdfminer.layout import LAParams, LTChar, LTTextLine


def text_lines(item):
    if isinstance(item, LTTextLine):
        yield item
    elif hasattr(item, '__iter__'):
        for child in item:
            yield from text_lines(child)


def page_words(pdf):
    """Per page, its words as (text, x, y): the first character's origin, points from the top left."""
    pages = []
    for page in extract_pages(pdf, laparams=LAParams()):
        words = []
        for line in text_lines(page):
            run = []
            for ch in list(line) + [None]:
                if isinstance(ch, LTChar) and not ch.get_text().isspace():
                    run.append(ch)
                    continue
                if run:
                    words.append((''.join(c.get_text() for c in run), run[0].matrix[4], page.y1 - run[0].matrix[5]))
                run = []
        pages.append(words)
    return pages


def pair(source, printed):
    """Each source word with the nearest unpaired printed word of its text: (dx, dy, word)."""
    by_text = {}
    for w in printed:
        by_text.setdefault(w[0], []).append(w)
    moved = []
    for text in {w[0] for w in source}:
        mine = [w for w in source if w[0] == text]
        theirs = by_text.get(text, [])
        pairs = sorted((((a[1] - b[1]) ** 2 + (a[2] - b[2]) ** 2) ** 0.5, i, j)
                       for i, a in enumerate(mine) for j, b in enumerate(theirs))
        used_a, used_b = set(), set()
        for _, i, j in pairs:
            if i in used_a or j in used_b:
                continue
            used_a.add(i)
            used_b.add(j)
            moved.append((theirs[j][1] - mine[i][1], theirs[j][2] - mine[i][2], mine[i]))
    return moved


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    only = int(sys.argv[3]) if len(sys.argv) == 4 else None
    source, printed = page_words(sys.argv[1]), page_words(sys.argv[2])
    for n, words in enumerate(source, 1):
        if only and n != only:
            continue
        moved = pair(words, printed[n - 1]) if n <= len(printed) else []
        if not moved:
            print(f'page {n}: words {len(words)} paired 0')
            continue
        mx = statistics.median(m[0] for m in moved)
        my = statistics.median(m[1] for m in moved)
        off = [(((m[0] - mx) ** 2 + (m[1] - my) ** 2) ** 0.5, m) for m in moved]
        total = max(1, len(words))
        print(f'page {n}: words {len(words)} paired {len(moved)} within 2 pt {sum(d <= 2 for d, _ in off) / total:.3f}'
              f' within 10 pt {sum(d <= 10 for d, _ in off) / total:.3f} median shift ({mx:.2f}, {my:.2f})')
        if only:
            for d, m in sorted(off, key=lambda e: -e[0])[:15]:
                print(f'  {m[2][0]!r} at ({m[2][1]:.1f}, {m[2][2]:.1f}) moved {d:.2f} pt')


if __name__ == '__main__':
    main()
