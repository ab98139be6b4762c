# Writes a one-page PDF whose /Contents array names one Flate stream several times:
#  - by default a line of text, then about 60 MB of graphics-state operators, compressed to
#    a few dozen kilobytes; with "parms" the stream carries /DecodeParms, which the content
#    reader decodes as it goes rather than inflating it whole;
#  - with "text", 20,000 strings shown over each other across the page (about 115 KB
#    compressed with 50 references): 20,000 strings drawn for each reference.
# Usage: content_budget.py OUT.pdf [REFERENCES [parms|text]]
import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from small_pages import FONT, TEXT, pdf, stream  # noqa: E402


def repeated(references, parms):
    filler = b"q 0 0 1 rg Q\n" * (60 * 1000 * 1000 // 13)
    entries = b"/Filter /FlateDecode" + (b" /DecodeParms << /Predictor 1 >>" if parms else b"")
    return [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>"
        b" /Contents [" + b" ".join([b"4 0 R"] * references) + b"] >>",
        stream(entries, zlib.compress(TEXT + b"\n" + filler, 9)),
        FONT,
    ]


def shows(references):
    lines = [b"BT /F1 10 Tf"]
    for i in range(20000):
        lines.append(b"1 0 0 1 %d %d Tm (Overprinted %d) Tj" % (36 + i * 37 % 360, 36 + i * 53 % 700, i))
    lines.append(b"ET")
    return [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>"
        b" /Contents [" + b" ".join([b"4 0 R"] * references) + b"] >>",
        stream(b"/Filter /FlateDecode", zlib.compress(b"\n".join(lines), 9)),
        FONT,
    ]


if __name__ == "__main__":
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    kind = sys.argv[3] if len(sys.argv) > 3 else ""
    with open(sys.argv[1], "wb") as f:
        f.write(pdf(shows(count) if kind == "text" else repeated(count, kind == "parms")))
