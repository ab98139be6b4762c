# Writes the small hostile pages the benchmarks measure, each a one-page PDF of a few kilobytes:
#   pattern OUT.pdf  a line of text over a 0.7 pt tiling pattern of about 990,000 cells
#   subpixel OUT.pdf a line of text over a 0.05 pt tiling pattern filling the page (about
#                    194 million cells, each far below a device pixel)
#   image OUT.pdf    a line of text over a 7300 x 7600 RGB image backed by 4 bytes of data
#   masks OUT.pdf    a line of text and one form drawn 40 times, its 2 x 2 image having a
#                    34862 x 4332 one-bit soft mask
#   strokes OUT.pdf [N] a line of text and one path of N (100,000) line segments 0.1 pt wide
#                    zigzagging across the page, stroked once (Flate, about 0.7 MB for 100,000)
#   widebox OUT.pdf  a line of text and a rectangle filled with a light red tiling pattern whose
#                    box is +-1e30 and step 0.01 (a square of 0.005 in each cell)
#   curves OUT.pdf [N [OP]] a line of text and one path of N (166,667) curves 0.1 pt wide over the
#                    whole page, curve i ending at (17i mod 600, 19i mod 780), painted with OP
#                    (B: filled and stroked; S: stroked; f: filled)
#   wide OUT.pdf [N] a line of text and one path of N (10,000) of those curves stroked once with a
#                    line 100,000 pt wide
#   wideform OUT.pdf [N [TIMES]] a line of text and a form stroking N (5,000) of those curves
#                    100,000 pt wide, drawn TIMES (200) times
#   widedash OUT.pdf [N [DASHES]] a line of text and one path of N (1,000) of those curves stroked
#                    100,000 pt wide with a dash array of DASHES (10,000) entries of 1 to 4 pt
#   dashedlines OUT.pdf [N [DASHES [WIDTH]]] a line of text and N (20,000) lines 500 pt long, one
#                    above another, WIDTH (0.5) pt wide, under one dash array of DASHES (100,000)
#                    entries of 1 to 3 pt (Flate)
#   dashedline OUT.pdf [LENGTH] a line of text and one line LENGTH (20,000,000) pt long, 0.5 pt
#                    wide, under a dash array of 20 entries of 1 pt
#   dashphase OUT.pdf PHASE [N] a line of text and N (1) curves under [3 2] with the phase PHASE
#                    written as its digits
#   wideskew OUT.pdf MATRIX [N] a line of text and one path of N (100) of those curves stroked
#                    100,000 pt wide under a matrix that draws a round pen as a long thin ellipse:
#                    skewed (1 1 1 1.000000001 0 0), stretched (a thousandfold one way, 1e-12 the
#                    other), mirrored (a skew with a negative determinant) or singular (1 2 0.5
#                    1.000000001 0 0); MATRIX+line adds a line 1e30 pt wide with round caps
#                    across the page under the same matrix
# Usage: small_pages.py pattern|subpixel|image|masks|strokes|widebox|curves|wide|wideform|widedash
#                       OUT.pdf [N [OP|TIMES|DASHES]]
#        small_pages.py dashedlines OUT.pdf [N [DASHES [WIDTH]]]
#        small_pages.py dashedline OUT.pdf [LENGTH]
#        small_pages.py dashphase OUT.pdf PHASE [N]
#        small_pages.py wideskew OUT.pdf MATRIX[+line] [N]
# The other page writers of bench/ take its PDF writing (pdf, stream) from here.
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


def page(resources, content, more):
    return [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
        + resources + b" >> /Contents 4 0 R >>",
        stream(b"", content),
        FONT,
    ] + more


def tiling(step):
    # A quarter of each cell is filled, in black.
    half = b"%g" % (step / 2)
    size = b"%g" % step
    return page(b"/Pattern << /P0 6 0 R >>",
                b"/Pattern cs /P0 scn 0 0 612 792 re f 0 g " + TEXT,
                [stream(b"/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 " + size + b" " + size
                        + b"] /XStep " + size + b" /YStep " + size + b" /Resources << >>",
                        b"0 0 " + half + b" " + half + b" re f")])


def pattern():
    return tiling(0.7)


def subpixel():
    return tiling(0.05)


def image():
    return page(b"/XObject << /Im0 6 0 R >>",
                b"q 540 0 0 560 36 120 cm /Im0 Do Q " + TEXT,
                [stream(b"/Type /XObject /Subtype /Image /Width 7300 /Height 7600 /ColorSpace /DeviceRGB"
                        b" /BitsPerComponent 8", b"\x80\x40\x20\x10")])


def masks():
    w, h = 34862, 4332
    row_bytes = (w + 7) // 8
    row = bytes([0xFF] * (row_bytes // 2) + [0x0F] * (row_bytes - row_bytes // 2))
    mask = zlib.compress(row * h, 9)
    pixels = zlib.compress(bytes([255, 0, 0, 0, 0, 255, 0, 255, 0, 255, 255, 0]))
    draws = b" ".join(b"q 0.004 0 0 0.004 %d %d cm /Fm0 Do Q" % (40 + 140 * (i % 4), 80 + 60 * (i // 4))
                      for i in range(40))
    return page(b"/XObject << /Fm0 6 0 R >>", draws + b" " + TEXT, [
        stream(b"/Type /XObject /Subtype /Form /BBox [0 0 34862 4332] /Resources << /XObject << /Im0 7 0 R >> >>",
               b"q 34862 0 0 4332 0 0 cm /Im0 Do Q"),
        stream(b"/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8"
               b" /SMask 8 0 R /Filter /FlateDecode", pixels),
        stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 1"
               b" /Filter /FlateDecode" % (w, h), mask),
    ])


def strokes(count=100000):
    # A fixed sequence of points all over the page, so that every run writes the same file.
    seed, points = 12345, []
    for _ in range(count + 1):
        seed = (seed * 1103515245 + 12345) % 2147483648
        x = 36 + seed % 54000 / 100
        seed = (seed * 1103515245 + 12345) % 2147483648
        points.append(b"%g %g" % (x, 36 + seed % 66000 / 100))
    content = TEXT + b" 0.1 w 0 0 1 RG\n" + points[0] + b" m\n" + b"".join(p + b" l\n" for p in points[1:]) + b"S"
    objects = page(b"", b"", [])
    objects[3] = stream(b"/Filter /FlateDecode", zlib.compress(content, 9))
    return objects


def curve_path(count):
    # Curve i runs from the last point through (3i, 5i) and (11i, 13i) to (17i, 19i), each taken
    # modulo the 600 x 780 page.
    def point(a, b, i):
        return b"%d %d" % (a * i % 600, b * i % 780)
    return b"0 0 m\n" + b"".join(point(3, 5, i) + b" " + point(11, 13, i) + b" " + point(17, 19, i) + b" c\n"
                                 for i in range(1, count + 1))


def curves(count=166667, paint="B"):
    content = TEXT + b" 0.1 w 0 0 1 RG 1 0.8 0.6 rg\n" + curve_path(count) + paint.encode()
    objects = page(b"", b"", [])
    objects[3] = stream(b"/Filter /FlateDecode", zlib.compress(content, 9))
    return objects


def wide(count=10000):
    content = TEXT + b" 100000 w 0 0 1 RG\n" + curve_path(count) + b"S"
    objects = page(b"", b"", [])
    objects[3] = stream(b"/Filter /FlateDecode", zlib.compress(content, 9))
    return objects


def wideform(count=5000, times=200):
    draws = b"".join(b"/Fm0 Do\n" for _ in range(times))
    objects = page(b"/XObject << /Fm0 6 0 R >>", b"", [
        stream(b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << >> /Filter /FlateDecode",
               zlib.compress(b"100000 w 0 0 1 RG\n" + curve_path(count) + b"S", 9))])
    objects[3] = stream(b"", TEXT + b"\n" + draws)
    return objects


def widedash(count=1000, dashes=10000):
    array = b"[" + b" ".join(b"%d" % (1 + i % 4) for i in range(dashes)) + b"] 0 d"
    content = TEXT + b" 100000 w 0 0 1 RG " + array + b"\n" + curve_path(count) + b"S"
    objects = page(b"", b"", [])
    objects[3] = stream(b"/Filter /FlateDecode", zlib.compress(content, 9))
    return objects


def dashedlines(count=20000, dashes=100000, width=0.5):
    array = b"[" + b" ".join(b"%d" % (1 + i % 3) for i in range(dashes)) + b"] 0 d"
    lines = b"".join(b"50 %g m 550 %g l S\n" % (y, y) for y in (700 - i * 640 / count for i in range(count)))
    content = TEXT + b" 0 0 1 RG %g w 0 J " % width + array + b"\n" + lines
    objects = page(b"", b"", [])
    objects[3] = stream(b"/Filter /FlateDecode", zlib.compress(content, 9))
    return objects


def dashedline(length=20000000):
    return page(b"", TEXT + b" q 0.5 w [" + b" ".join([b"1"] * 20) + b"] 0 d 0 400 m %d 400 l S Q" % length, [])


def dashphase(phase, count=1):
    curves = b"".join(b"50 %d m 150 %d 250 %d 550 %d c S\n" % (y, y + 30, y - 30, y)
                      for y in range(650, 650 - 60 * count, -60))
    return page(b"", TEXT + b" q 0 0 1 RG 1 w [3 2] %d d\n" % phase + curves + b"Q", [])


SKEWS = {
    "skewed": b"1 1 1 1.000000001 0 0",
    "stretched": b"1000 0 0 0.000000000001 -300000 396",
    "mirrored": b"-1 1 -1 1.000000001 612 0",
    "singular": b"1 2 0.5 1.000000001 0 0",
}


def wideskew(matrix, count=100):
    kind, _, line = matrix.partition("+")
    huge = b"1" + b"0" * 30  # 1e30, written as PDF writes numbers
    across = b" 1 J " + huge + b" w 0 0 m 612 792 l S" if line == "line" else b""
    content = (TEXT + b" q " + SKEWS[kind] + b" cm 100000 w 0 0 1 RG\n" + curve_path(count) + b"S" + across
               + b" Q")
    objects = page(b"", b"", [])
    objects[3] = stream(b"/Filter /FlateDecode", zlib.compress(content, 9))
    return objects


def widebox():
    huge = b"1" + b"0" * 30  # 1e30, written as PDF writes numbers
    box = b"-%s -%s %s %s" % (huge, huge, huge, huge)
    return page(b"/Pattern << /P0 6 0 R >> /ColorSpace << /CS0 [/Pattern /DeviceRGB] >>",
                b"/CS0 cs 1 0 0 /P0 scn 72 72 468 576 re f 0 g " + TEXT,
                [stream(b"/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [" + box + b"]"
                        b" /XStep 0.01 /YStep 0.01 /Resources << >>", b"0 0 0.005 0.005 re f")])


if __name__ == "__main__":
    kinds = {"pattern": pattern, "subpixel": subpixel, "image": image, "masks": masks, "strokes": strokes,
             "widebox": widebox, "curves": curves, "wide": wide, "wideform": wideform, "widedash": widedash,
             "dashedline": dashedline}
    # The kinds taking N (and a second argument), and their longest command.
    counted = {"strokes": 4, "curves": 5, "wide": 4, "wideform": 5, "widedash": 5, "dashedline": 4}
    usage = ("usage: small_pages.py pattern|subpixel|image|masks|strokes|widebox|curves|wide|wideform|widedash"
             " OUT.pdf [N [OP|TIMES|DASHES]]\n"
             "       small_pages.py wideskew OUT.pdf skewed|stretched|mirrored|singular[+line] [N]\n"
             "       small_pages.py dashedlines OUT.pdf [N [DASHES [WIDTH]]]\n"
             "       small_pages.py dashedline OUT.pdf [LENGTH]\n"
             "       small_pages.py dashphase OUT.pdf PHASE [N]")
    if len(sys.argv) > 1 and sys.argv[1] == "dashedlines":
        if len(sys.argv) < 3 or len(sys.argv) > 6:
            sys.exit(usage)
        made = dashedlines(*[int(a) for a in sys.argv[3:5]], *[float(a) for a in sys.argv[5:]])
    elif len(sys.argv) > 1 and sys.argv[1] == "dashphase":
        if len(sys.argv) not in (4, 5):
            sys.exit(usage)
        made = dashphase(*[int(a) for a in sys.argv[3:]])
    elif len(sys.argv) > 1 and sys.argv[1] == "wideskew":
        if len(sys.argv) not in (4, 5):
            sys.exit(usage)
        kind, _, line = sys.argv[3].partition("+")
        if kind not in SKEWS or line not in ("", "line"):
            sys.exit(usage)
        made = wideskew(sys.argv[3], *[int(a) for a in sys.argv[4:]])
    else:
        if (len(sys.argv) < 3 or sys.argv[1] not in kinds or len(sys.argv) > counted.get(sys.argv[1], 3)
                or (len(sys.argv) == 5 and sys.argv[1] == "curves" and sys.argv[4] not in ("B", "S", "f"))):
            sys.exit(usage)
        extra = [int(sys.argv[3])] if len(sys.argv) > 3 else []
        if len(sys.argv) > 4:
            extra.append(sys.argv[4] if sys.argv[1] == "curves" else int(sys.argv[4]))
        made = kinds[sys.argv[1]](*extra)
    with open(sys.argv[2], "wb") as f:
        f.write(pdf(made))
