# Writes a one-page PDF whose /Contents array names one Flate stream several times: a
# line of text, then about 60 MB of graphics-state operators, compressed to a few dozen
# kilobytes. With "parms" the stream carries /DecodeParms, which the content reader
# decodes as it goes rather than inflating it whole.
# Usage: content_budget.py OUT.pdf [REFERENCES [parms]]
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


if __name__ == "__main__":
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    with open(sys.argv[1], "wb") as f:
        f.write(pdf(repeated(count, len(sys.argv) > 3 and sys.argv[3] == "parms")))
