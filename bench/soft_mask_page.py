# Writes a one-page PDF whose 2 x 2 image has a 34862 x 4332 one-bit soft mask, drawn
# small inside a scaled form over a blue box. Usage: soft_mask_page.py OUT.pdf
import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from small_pages import pdf, stream  # noqa: E402

w, h = 34862, 4332
row_bytes = (w + 7) // 8
row = bytes([0xFF] * (row_bytes // 2) + [0x0F] * (row_bytes - row_bytes // 2))
mask = zlib.compress(row * h, 9)
image = zlib.compress(bytes([255, 0, 0, 0, 0, 255, 0, 255, 0, 255, 255, 0]))
form = b"q 34862 0 0 4332 0 0 cm /Im0 Do Q"
page = b"0 0 1 rg 40 380 400 100 re f q 0.01 0 0 0.01 50 400 cm /Fm0 Do Q"


objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Fm0 5 0 R >> >>"
    b" /Contents 4 0 R >>",
    stream(b"", page),
    stream(b"/Type /XObject /Subtype /Form /BBox [0 0 34862 4332] /Resources << /XObject << /Im0 6 0 R >> >>",
           form),
    stream(b"/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8"
           b" /SMask 7 0 R /Filter /FlateDecode", image),
    stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 1"
           b" /Filter /FlateDecode" % (w, h), mask),
]
with open(sys.argv[1], "wb") as f:
    f.write(pdf(objects))
