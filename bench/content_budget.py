# Writes a one-page PDF whose /Contents array names one Flate stream several times: a
# line of text, then about 60 MB of graphics-state operators, compressed to a few dozen
# kilobytes. With "parms" the stream carries /DecodeParms, which the content reader
# decodes as it goes rather than inflating it whole.
# Usage: content_budget.py OUT.pdf [REFERENCES [parms]]
import sys
import zlib

FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
TEXT = b"BT /F1 14 Tf 72 720 Td (A line of text above the drawing.) Tj ET"


def stream(entries, data):
    return b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def pdf(objects):
    out, offsets = b"%PDF-1.4\n", []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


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
