#!/usr/bin/env python3
"""Where a PDF sets its characters: per page a line "page N", then one line per character,
"x y upright c size": the character's origin on its baseline in points from the page's top left,
1 when it reads left to right or right to left, 0 when it is turned a quarter, and its size in
points."""
import sys
from pdfminer.high_level import extract_pages
from pdfminer.layout import LTChar


def chars(item):
    if isinstance(item, LTChar):
        yield item
    elif hasattr(item, '__iter__'):
        for child in item:
            yield from chars(child)


for n, page in enumerate(extract_pages(sys.argv[1]), 1):
    print(f'page {n}')
    for ch in chars(page):
        a, b = ch.matrix[0], ch.matrix[1]
        print(f'{ch.matrix[4]:.3f} {page.y1 - ch.matrix[5]:.3f} {int(abs(b) <= abs(a))} {ch.get_text()} {ch.size:.2f}')
