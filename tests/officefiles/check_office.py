#!/usr/bin/python3
"""Checks Office packages written from a PDF.

Usage: check_office.py REFERENCE.txt [--render PROFILE_DIR] PACKAGE...
REFERENCE.txt is pdftotext's text of the PDF. Prints one line "FAIL <package>: <why>" per fault
and one line "INFO <package>: <figures>" per package; exits 1 on a fault, 2 when a tool is missing.
Workbooks: openpyxl loads them with at least one worksheet, merged ranges never overlap, cell
texts are made of the PDF's words (spaces kept) and no cell holds two numbers run together.
Decks: every table row has one a:tc per grid column, no live link runs script, and with
--render the words LibreOffice renders hold at least 95 % of the PDF's words.
Every XML part of every package must be well formed (xmllint).
"""
import collections, os, re, shutil, subprocess, sys, tempfile, unicodedata, zipfile
import xml.etree.ElementTree as ET

try:
    import openpyxl
except ImportError:
    print("MISSING openpyxl is not installed for " + sys.executable)
    sys.exit(2)

A = '{http://schemas.openxmlformats.org/drawingml/2006/main}'
faults = 0


def fail(package, why):
    global faults
    faults += 1
    print(f"FAIL {os.path.basename(package)}: {why}")


def words(text):
    return collections.Counter(unicodedata.normalize('NFKC', text.replace('\ufeff', '')).split())


def check_xml_parts(package, tmp):
    folder = os.path.join(tmp, 'parts')
    shutil.rmtree(folder, ignore_errors=True)
    with zipfile.ZipFile(package) as z:
        z.extractall(folder)
        names = [n for n in z.namelist() if n.endswith('.xml') or n.endswith('.rels')]
    for name in names:
        r = subprocess.run(['xmllint', '--noout', os.path.join(folder, name)], capture_output=True, text=True)
        if r.returncode != 0:
            fail(package, f"xmllint rejects {name}: {r.stderr.strip()[:200]}")


NUMBER = re.compile(r'^[-+(]?\$?(\d{1,3}(,\d{3})+|\d+)(\.\d+)?%?\)?$')


def fused_number(token):
    """A token of digits and separators that no number is written as, like 18,87023,022."""
    core = token.strip('.,;:*()$%')
    return bool(re.fullmatch(r'[\d,.]+', core)) and ',' in core and not NUMBER.match(core)


def check_workbook(package, reference):
    try:
        wb = openpyxl.load_workbook(package)
    except Exception as e:  # any failure to load is the fault
        fail(package, f"openpyxl cannot load it: {e!r}")
        return
    if len(wb.worksheets) < 1:
        fail(package, "no worksheet")
    tokens = collections.Counter()
    for ws in wb.worksheets:
        ranges = [r.bounds for r in ws.merged_cells.ranges]  # (min_col, min_row, max_col, max_row)
        ranges.sort(key=lambda b: (b[1], b[0]))
        for i, a in enumerate(ranges):
            for b in ranges[i + 1:]:
                if b[1] > a[3]:
                    break
                if a[0] <= b[2] and b[0] <= a[2] and a[1] <= b[3] and b[1] <= a[3]:
                    fail(package, f"{ws.title}: merged ranges overlap: {a} and {b}")
        for row in ws.iter_rows():
            for cell in row:
                if not isinstance(cell.value, str):
                    continue
                v = cell.value
                if v != v.strip() or '  ' in v:
                    fail(package, f"{ws.title}!{cell.coordinate}: blanks not collapsed: {v!r}")
                for t in v.split():
                    if fused_number(t):
                        fail(package, f"{ws.title}!{cell.coordinate}: numbers run together: {v!r}")
                tokens.update(words(v))
    total = sum(tokens.values())
    found = sum((tokens & reference).values())
    share = found / total if total else 1.0
    print(f"INFO {os.path.basename(package)}: sheets {len(wb.worksheets)} words {total} of the PDF {share:.4f}")
    # Texts whose spaces went missing are words the PDF never shows.
    if share < 0.9:
        fail(package, f"only {share:.2%} of the cells' words are words of the PDF")


def script_uri(uri):
    scheme = ''.join(c for c in uri.split(':', 1)[0] if ord(c) > 32 and ord(c) != 127).lower()
    return ':' in uri and scheme in ('javascript', 'vbscript', 'data')


def check_deck(package, reference, profile, tmp):
    with zipfile.ZipFile(package) as z:
        for name in z.namelist():
            if re.fullmatch(r'ppt/slides/slide\d+\.xml', name):
                root = ET.fromstring(z.read(name))
                for t, tbl in enumerate(root.iter(A + 'tbl')):
                    grid = len(tbl.findall(f'{A}tblGrid/{A}gridCol'))
                    for r, tr in enumerate(tbl.findall(A + 'tr')):
                        cells = len(tr.findall(A + 'tc'))
                        if cells != grid:
                            fail(package, f"{name} table {t + 1} row {r + 1}: {cells} a:tc for {grid} grid columns")
            if re.fullmatch(r'ppt/slides/_rels/slide\d+\.xml\.rels', name):
                for rel in ET.fromstring(z.read(name)):
                    if rel.get('Type', '').endswith('/hyperlink') and script_uri(rel.get('Target', '')):
                        fail(package, f"{name}: live script link {rel.get('Target')!r}")
    if not profile:
        return
    out = os.path.join(tmp, 'render')
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    r = subprocess.run(['soffice', '-env:UserInstallation=file://' + os.path.abspath(profile), '--headless',
                        '--convert-to', 'pdf', '--outdir', out, package], capture_output=True, text=True,
                       timeout=600)
    pdf = os.path.join(out, os.path.splitext(os.path.basename(package))[0] + '.pdf')
    if not os.path.exists(pdf):
        fail(package, f"LibreOffice made no PDF: {r.stderr.strip()[:200]}")
        return
    text = subprocess.run(['pdftotext', pdf, '-'], capture_output=True, text=True).stdout
    ours = words(text)
    total = sum(reference.values())
    recall = sum((ours & reference).values()) / total if total else 1.0
    print(f"INFO {os.path.basename(package)}: LibreOffice renders {recall:.4f} of the PDF's {total} words")
    if recall < 0.95:
        fail(package, f"LibreOffice renders only {recall:.2%} of the PDF's words")


def main(argv):
    for tool in ('xmllint', 'pdftotext'):
        if not shutil.which(tool):
            print(f"MISSING {tool} is not installed")
            return 2
    reference = words(open(argv[1], encoding='utf-8', errors='replace').read())
    rest = argv[2:]
    profile = None
    if rest[:1] == ['--render']:
        profile = rest[1]
        rest = rest[2:]
        if not shutil.which('soffice'):
            print("MISSING soffice is not installed")
            return 2
    with tempfile.TemporaryDirectory() as tmp:
        for package in rest:
            check_xml_parts(package, tmp)
            if package.endswith('.xlsx'):
                check_workbook(package, reference)
            else:
                check_deck(package, reference, profile, tmp)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
