#!/usr/bin/python3
"""Measures how turned pages convert: each upright PDF and its turned copies (a page turned by
/Rotate, or drawn turned by the content matrix) through bench_convert, every output scored
against the upright page and against the page as displayed. Run by hand, not by ctest.

  turned_pages.py BENCH_CONVERT [options] UPRIGHT...      measure (files, or folders of PDFs)
  turned_pages.py --compare OLD.json NEW.json             per file, format and turn: before -> after

UPRIGHT is a PDF, or a folder whose PDFs are taken except those named as turned copies. The turned
copies of NAME.pdf are NAME-r90.pdf, NAME-r180.pdf, NAME-r270.pdf (turned by /Rotate, as
`qpdf --rotate=+90:1-z` writes them) and NAME-cm90.pdf (drawn turned), looked for beside the upright
file and in --turned DIR. Options:
  --turned DIR          folder of turned copies
  --make-turned         first write the missing NAME-r90/-r180/-r270 copies into --turned with qpdf
  --twin TURNED=UPRIGHT a turned file and its upright twin (turn "twin"); may be repeated
  --turns LIST          turns to measure, e.g. r90,cm90 (default: r90,r180,r270,cm90,twin)
  --formats LIST        word,powerpoint,html,excel,text (default: all)
  --only LIST           only the upright files of these names (without .pdf)
  -j N                  conversions and measurements run at once (default 4)
  --timeout S           a conversion is stopped after S seconds (default 120)
  --work DIR            keep the outputs there (default: a temporary folder, removed)
  --json FILE           write the results as JSON (for --compare)
  --label TEXT          names the run in the JSON (e.g. the commit the program was built from)
  --reuse               keep the outputs in --work that are newer than bench_convert and their
                        source (and their renderings): measures again without converting again

What is measured, per upright file ("up") and each turned copy:
  word, powerpoint  the output rendered by LibreOffice, then layout_fidelity.py's figures (words found,
                    within 10 pt, within 2 pt) against the upright PDF and against the turned PDF as
                    displayed; a turned page may be written upright (reading frame) or as displayed,
                    so the better of the two frames (by within 10 pt, marked *) is the figure that
                    counts; pages written against the PDF's pages
  html              the site printed by print_html.py at the displayed page sizes, against the turned
                    PDF (a web page shows the page as displayed)
  excel             one sheet per table: per sheet the used rows x columns and the words of its cells;
                    a turned copy against its upright file: sheets, shapes in common, cell words kept,
                    cells of the same text at the same row and column
  text              wordbag.py: recall of the upright output's words in the turned output, extra words
Needs LibreOffice, poppler-utils, chromium, qpdf (for --make-turned) and python3-openpyxl, and the
measuring tools in shared/tools beside the checkout (or QUORBEL_TOOLS).
"""
import collections
import concurrent.futures
import datetime
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.environ.get('QUORBEL_TOOLS', os.path.join(HERE, '..', '..', 'shared', 'tools'))
FORMATS = ['word', 'powerpoint', 'html', 'excel', 'text']
FORMAT_CODE = {'text': 0, 'word': 1, 'excel': 2, 'powerpoint': 3, 'html': 4}
EXTENSION = {'text': '.txt', 'word': '.doc', 'excel': '.xlsx', 'powerpoint': '.pptx', 'html': ''}
ROTATIONS = ['r90', 'r180', 'r270']
TURNS = ROTATIONS + ['cm90', 'twin']
TURNED_NAME = re.compile(r'-(r90|r180|r270|cm90)$')
UPRIGHT = 'up'
THRESHOLD = 0.85

_print_lock = threading.Lock()
_profiles_root = None


def say(*args):
    with _print_lock:
        print(*args, file=sys.stderr, flush=True)


def tools():
    sys.path.insert(0, TOOLS)
    try:
        import layout_fidelity
        import wordbag
    except ImportError as e:
        sys.exit(f'turned_pages: the measuring tools are not in {TOOLS} ({e}); set QUORBEL_TOOLS')
    return layout_fidelity, wordbag


def pdf_pages(pdf):
    out = subprocess.run(['pdfinfo', pdf], capture_output=True, text=True, errors='replace').stdout
    m = re.search(r'^Pages:\s+(\d+)', out, re.M)
    return int(m.group(1)) if m else 0


def displayed_copy(pdf, folder):
    """The PDF as it is displayed, for measuring: a copy whose pages' media boxes are their crop boxes.
    The measuring tools read words and rules in media box space but render the crop box, so a cropped
    page would be compared off by the crop's corner. pdf itself where no page is cropped."""
    from pdfminer.pdfpage import PDFPage
    boxes = {}
    try:
        with open(pdf, 'rb') as f:
            pages = [(page.pageid, page.mediabox, page.cropbox) for page in PDFPage.get_pages(f)]
    except Exception:  # a PDF pdfminer can't read is measured as it is, as the tools do
        return pdf
    for pageid, mediabox, cropbox in pages:
        mb, cb = [float(v) for v in mediabox], [float(v) for v in cropbox]
        mb = [min(mb[0], mb[2]), min(mb[1], mb[3]), max(mb[0], mb[2]), max(mb[1], mb[3])]
        cb = [min(cb[0], cb[2]), min(cb[1], cb[3]), max(cb[0], cb[2]), max(cb[1], cb[3])]
        shown = [max(mb[0], cb[0]), max(mb[1], cb[1]), min(mb[2], cb[2]), min(mb[3], cb[3])]
        if shown[2] <= shown[0] or shown[3] <= shown[1]:
            shown = mb
        if any(abs(a - b) > 0.01 for a, b in zip(shown, mb)):
            boxes[pageid] = shown
    if not boxes:
        return pdf
    args = ['qpdf', '--json-output=2', '--json-key=qpdf', '--json-stream-data=none']
    args += [f'--json-object={n}' for n in boxes] + [pdf]
    j = json.loads(subprocess.run(args, capture_output=True, text=True, check=True).stdout)
    head, objs = j['qpdf']
    update = {}
    for key, obj in objs.items():
        m = re.match(r'obj:(\d+) \d+ R$', key)
        if m and int(m.group(1)) in boxes and isinstance(obj.get('value'), dict):
            d = dict(obj['value'])
            d['/MediaBox'] = d['/CropBox'] = boxes[int(m.group(1))]
            update[key] = {'value': d}
    os.makedirs(folder, exist_ok=True)
    out = os.path.join(folder, 'displayed-' + os.path.basename(pdf))
    upd = out + '.json'
    with open(upd, 'w') as f:
        json.dump({'qpdf': [head, update]}, f)
    # qpdf exits 3 on warnings it recovered from.
    r = subprocess.run(['qpdf', pdf, '--update-from-json=' + upd, out], capture_output=True, text=True)
    os.remove(upd)
    if r.returncode not in (0, 3) or not os.path.exists(out):
        raise ValueError(f'qpdf could not write the displayed copy of {pdf}: {r.stderr.strip()[-200:]}')
    return out


# ---------------------------------------------------------------- the set

def collect(args):
    """[(name, upright pdf, {turn: turned pdf})] in the order given."""
    uprights = []
    for item in args.uprights:
        if os.path.isdir(item):
            for f in sorted(os.listdir(item)):
                if f.lower().endswith('.pdf') and not TURNED_NAME.search(f[:-4]):
                    uprights.append(os.path.join(item, f))
        elif os.path.isfile(item):
            uprights.append(item)
        else:
            sys.exit(f'turned_pages: {item} does not exist')
    twins = {}
    for pair in args.twin:
        turned, _, upright = pair.partition('=')
        if not (os.path.isfile(turned) and os.path.isfile(upright)):
            sys.exit(f'turned_pages: --twin {pair}: both files must exist')
        twins.setdefault(os.path.abspath(upright), []).append(turned)
        if os.path.abspath(upright) not in map(os.path.abspath, uprights):
            uprights.append(upright)
    seen, files = set(), []
    for up in uprights:
        name = os.path.splitext(os.path.basename(up))[0]
        if name in seen:
            sys.exit(f'turned_pages: two upright files are named {name}')
        seen.add(name)
        if args.only and name not in args.only:
            continue
        turned = {}
        for turn in ROTATIONS + ['cm90']:
            for folder in [os.path.dirname(up)] + ([args.turned] if args.turned else []):
                p = os.path.join(folder, f'{name}-{turn}.pdf')
                if os.path.isfile(p):
                    turned[turn] = p
                    break
            if turn in ROTATIONS and turn not in turned and args.make_turned:
                p = os.path.join(args.turned, f'{name}-{turn}.pdf')
                r = subprocess.run(['qpdf', f'--rotate=+{turn[1:]}:1-z', up, p], capture_output=True, text=True)
                if r.returncode not in (0, 3) or not os.path.isfile(p):
                    sys.exit(f'turned_pages: qpdf could not turn {up}: {r.stderr.strip()}')
                turned[turn] = p
        for t in twins.get(os.path.abspath(up), []):
            turned['twin'] = t
        turned = {t: p for t, p in turned.items() if t in args.turns}
        files.append((name, up, turned))
    return files


# ---------------------------------------------------------------- one conversion

def newest(path):
    """Modification time of a file, or of the newest page of an HTML site."""
    if os.path.isdir(path):
        pages = [os.path.join(path, f) for f in os.listdir(path)
                 if f.endswith('.html') and not f.startswith('_print_')]
        return max(map(os.path.getmtime, pages), default=0)
    return os.path.getmtime(path)


def fresh(path, *inputs):
    """True when path exists and is newer than every input."""
    return os.path.exists(path) and newest(path) >= max(newest(i) for i in inputs)


_profiles = threading.local()


def render(doc, outdir):
    """layout_fidelity.py's rendering, with one LibreOffice profile per worker kept for the run
    (a new profile costs every conversion several seconds)."""
    if not hasattr(_profiles, 'path'):
        _profiles.path = tempfile.mkdtemp(prefix='lo-profile-', dir=_profiles_root)
    subprocess.run(['soffice', f'-env:UserInstallation=file://{_profiles.path}', '--headless', '--convert-to', 'pdf',
                    '--outdir', outdir, doc], capture_output=True, timeout=600)
    pdf = os.path.join(outdir, os.path.splitext(os.path.basename(doc))[0] + '.pdf')
    return pdf if os.path.exists(pdf) else None


def convert(args, fmt, src, dest, log):
    """Runs bench_convert; returns (output path or None, seconds, failure text). With --reuse an
    output newer than the program and the source is kept."""
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    out = dest + '_html' if fmt == 'html' else dest
    if args.reuse and fresh(out, args.bench, src):
        return out, None, None
    if os.path.isdir(out):
        shutil.rmtree(out)
    elif os.path.exists(out):
        os.remove(out)
    cmd = [args.bench, str(FORMAT_CODE[fmt]), src, dest]
    if fmt == 'excel':
        cmd += ['--excel', 'table']
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(args.work, 'xdg'))
    start = time.monotonic()
    with open(log, 'wb') as errf:
        try:
            r = subprocess.run(cmd, stdout=errf, stderr=errf, timeout=args.timeout, env=env)
        except subprocess.TimeoutExpired:
            return None, args.timeout, f'timed out after {args.timeout} s'
    secs = time.monotonic() - start
    if r.returncode != 0 or not os.path.exists(out):
        return None, secs, f'exit {r.returncode}'
    return out, secs, None


def fidelity(lf, orig, conv_pdf):
    pa, pb, total, matched, w2, w10, med = lf.measure(orig, conv_pdf)
    t = max(total, 1)
    return {'pages_pdf': pa, 'pages_out': pb, 'words': total, 'found': matched / t,
            'within10': w10 / t, 'within2': w2 / t,
            'median_disp': None if med != med else round(med, 2)}


def excel_summary(path):
    import openpyxl
    wb = openpyxl.load_workbook(path, data_only=True)
    sheets = []
    for ws in wb.worksheets:
        cells = [(c.row, c.column, str(c.value)) for row in ws.iter_rows() for c in row
                 if c.value is not None and str(c.value).strip()]
        if cells:
            rows = max(c[0] for c in cells) - min(c[0] for c in cells) + 1
            cols = max(c[1] for c in cells) - min(c[1] for c in cells) + 1
        else:
            rows = cols = 0
        words = collections.Counter(w for c in cells for w in c[2].split())
        top = min((c[0] for c in cells), default=0)
        left = min((c[1] for c in cells), default=0)
        sheets.append({'shape': [rows, cols], 'words': dict(words),
                       'cells': [[r - top, c - left, ' '.join(t.split())] for r, c, t in cells]})
    return sheets


def run_task(args, lf, name, turn, src, upright, fmt):
    base = os.path.join(args.work, name, turn, fmt)
    dest = base + EXTENSION[fmt]
    out, secs, why = convert(args, fmt, src, dest, base + '.log')
    res = {'seconds': None if secs is None else round(secs, 2), 'pages_pdf': pdf_pages(src)}
    if out is None:
        res['error'] = why
        say(f'  {name} {turn} {fmt}: conversion failed ({why})')
        return res
    try:
        # A cropped PDF is measured as displayed: the tools read words in media box space.
        src = displayed_copy(src, base + '-displayed')
        upright = displayed_copy(upright, base + '-displayed-upright')
        if fmt in ('word', 'powerpoint'):
            rdir = base + '-render'
            pdf = os.path.join(rdir, os.path.splitext(os.path.basename(out))[0] + '.pdf')
            if not (args.reuse and fresh(pdf, out)):
                # A rendering stopped half-way leaves LibreOffice's lock file, which fails the next one.
                shutil.rmtree(rdir, ignore_errors=True)
                os.makedirs(rdir)
                pdf = render(out, rdir)
            if not pdf:
                res['error'] = 'LibreOffice rendered nothing'
                return res
            res['vs_upright'] = fidelity(lf, upright, pdf)
            if turn != UPRIGHT:
                res['vs_turned'] = fidelity(lf, src, pdf)
            res['pages_out'] = pdf_pages(pdf)
        elif fmt == 'html':
            pdf = base + '-printed.pdf'
            if not (args.reuse and fresh(pdf, out)):
                if os.path.exists(pdf):
                    os.remove(pdf)
                r = subprocess.run([sys.executable, os.path.join(TOOLS, 'print_html.py'), src, out, pdf],
                                   capture_output=True, text=True, timeout=1800)
                if not os.path.exists(pdf):
                    res['error'] = 'print_html.py printed nothing: ' + (r.stdout + r.stderr).strip()[-200:]
                    return res
            res['vs_turned'] = fidelity(lf, src, pdf)
            if turn != UPRIGHT:
                res['vs_upright'] = fidelity(lf, upright, pdf)
            res['pages_out'] = pdf_pages(pdf)
        elif fmt == 'excel':
            res['sheets'] = excel_summary(out)
        elif fmt == 'text':
            res['path'] = out
    except (subprocess.SubprocessError, OSError, ValueError, KeyError) as e:
        res['error'] = f'measuring failed: {e}'
    return res


# ---------------------------------------------------------------- figures

def best_frame(res):
    """'upright' or 'turned': the frame whose within 10 pt is higher (found breaks a tie)."""
    u, t = res.get('vs_upright'), res.get('vs_turned')
    if not t:
        return 'upright' if u else None
    if not u:
        return 'turned'
    return 'turned' if (t['within10'], t['found']) > (u['within10'], u['found']) else 'upright'


def headline(fmt, res):
    """The figure that counts for a result: dict with found/within10/within2/pages, or None."""
    if not res or 'error' in res:
        return None
    if fmt in ('word', 'powerpoint'):
        f = best_frame(res)
        m = res.get('vs_' + f) if f else None
    elif fmt == 'html':
        m = res.get('vs_turned')
    else:
        return None
    if not m:
        return None
    return {'found': m['found'], 'within10': m['within10'], 'within2': m['within2'],
            'pages_out': res.get('pages_out', 0), 'pages_pdf': res.get('pages_pdf', 0)}


def cross(results):
    """Excel and text of each turned copy against its upright file's output."""
    _, wordbag = tools()
    for name, turns in results.items():
        up = turns.get(UPRIGHT, {})
        for turn, fmts in turns.items():
            if turn == UPRIGHT:
                continue
            ex, upx = fmts.get('excel'), up.get('excel')
            if ex and upx and 'sheets' in ex and 'sheets' in upx:
                a, b = upx['sheets'], ex['sheets']
                sa = collections.Counter(tuple(s['shape']) for s in a)
                sb = collections.Counter(tuple(s['shape']) for s in b)
                wa, wb = collections.Counter(), collections.Counter()
                for s in a:
                    wa.update(s['words'])
                for s in b:
                    wb.update(s['words'])
                na = sum(wa.values())
                # Cells of the same text at the same place of the sheet of the same rank: a table
                # read turned keeps its words but not their rows and columns.
                in_place = sum(len({tuple(c) for c in x['cells']} & {tuple(c) for c in y['cells']})
                               for x, y in zip(a, b))
                n_cells = sum(len(x['cells']) for x in a)
                ex['vs_upright'] = {
                    'cells_in_place': in_place / n_cells if n_cells else (1.0 if not any(y['cells'] for y in b) else 0.0),
                    'tables': len(b), 'tables_upright': len(a),
                    'shapes_common': sum((sa & sb).values()),
                    'same_shapes': [s['shape'] for s in a] == [s['shape'] for s in b],
                    'words_kept': sum((wa & wb).values()) / na if na else (1.0 if not wb else 0.0),
                    'words_extra': (sum(wb.values()) - sum((wa & wb).values())) / max(sum(wb.values()), 1)}
            tx, upt = fmts.get('text'), up.get('text')
            if tx and upt and 'path' in tx and 'path' in upt:
                recall, extra, nr, na = wordbag.compare(tx['path'], upt['path'])
                tx['vs_upright'] = {'recall': recall, 'extra': extra, 'words_upright': nr, 'words': na}
    for turns in results.values():
        for fmts in turns.values():
            for res in fmts.values():
                res.pop('path', None)
                for s in res.get('sheets', []):
                    s['words'] = sum(s['words'].values())
                    s['cells'] = len(s['cells'])


def fmt3(m):
    return f"{m['found']:.2f} {m['within10']:.2f} {m['within2']:.2f}" if m else '   -    -    -'


def report(results, order, formats):
    lines = []
    w = max([len(n) for n in order] + [10])
    turns_seen = [t for t in [UPRIGHT] + TURNS if any(t in results[n] for n in order)]

    def rows():
        for n in order:
            for t in turns_seen:
                if t in results[n]:
                    yield n, t, results[n][t]

    for fmt in formats:
        lines.append('')
        if fmt in ('word', 'powerpoint'):
            lines.append(f'== {fmt}: found / within 10 pt / within 2 pt against the upright PDF and the turned PDF '
                         f'as displayed (* the better frame, which counts); pages out/PDF; the upright file at 10 pt')
            lines.append(f"{'file':<{w}} {'turn':<5} {'vs upright':>16} {'vs turned':>16} {'pages':>7} {'up10':>5}")
            for n, t, fm in rows():
                res = fm.get(fmt)
                if not res:
                    continue
                up = headline(fmt, results[n].get(UPRIGHT, {}).get(fmt))
                if 'error' in res:
                    lines.append(f"{n:<{w}} {t:<5} {res['error']}")
                    continue
                f = best_frame(res) if t != UPRIGHT else None
                u = fmt3(res.get('vs_upright')) + ('*' if f == 'upright' else ' ')
                tt = (fmt3(res.get('vs_turned')) + ('*' if f == 'turned' else ' ')) if t != UPRIGHT else ''
                pages = f"{res.get('pages_out', 0)}/{res.get('pages_pdf', 0)}"
                lines.append(f"{n:<{w}} {t:<5} {u:>16} {tt:>16} {pages:>7} "
                             f"{(up['within10'] if up else float('nan')):5.2f}")
        elif fmt == 'html':
            lines.append('== html: found / within 10 pt / within 2 pt against the PDF as displayed (the upright '
                         'PDF in brackets); pages printed/PDF; the upright file at 10 pt')
            lines.append(f"{'file':<{w}} {'turn':<5} {'vs displayed':>15} {'(vs upright)':>17} {'pages':>7} {'up10':>5}")
            for n, t, fm in rows():
                res = fm.get(fmt)
                if not res:
                    continue
                if 'error' in res:
                    lines.append(f"{n:<{w}} {t:<5} {res['error']}")
                    continue
                up = headline(fmt, results[n].get(UPRIGHT, {}).get(fmt))
                uu = f"({fmt3(res['vs_upright'])})" if t != UPRIGHT and res.get('vs_upright') else ''
                pages = f"{res.get('pages_out', 0)}/{res.get('pages_pdf', 0)}"
                lines.append(f"{n:<{w}} {t:<5} {fmt3(res.get('vs_turned')):>15} {uu:>17} {pages:>7} "
                             f"{(up['within10'] if up else float('nan')):5.2f}")
        elif fmt == 'excel':
            lines.append('== excel by table: sheets (turned/upright), shapes in common, same shapes in order, '
                         'share of the upright cell words kept, extra words, share of the upright cells in place; '
                         'the shapes')
            lines.append(f"{'file':<{w}} {'turn':<5} {'sheets':>7} {'common':>6} {'same':>5} {'kept':>5} {'extra':>5} "
                         f"{'place':>5}  shapes")
            for n, t, fm in rows():
                res = fm.get(fmt)
                if not res:
                    continue
                if 'error' in res:
                    lines.append(f"{n:<{w}} {t:<5} {res['error']}")
                    continue
                shapes = ' '.join(f"{s['shape'][0]}x{s['shape'][1]}" for s in res.get('sheets', []))
                if len(shapes) > 60:
                    shapes = shapes[:57] + '...'
                if t == UPRIGHT:
                    lines.append(f"{n:<{w}} {t:<5} {len(res.get('sheets', [])):>7} {'':>6} {'':>5} {'':>5} {'':>5} "
                                 f"{'':>5}  {shapes}")
                else:
                    v = res.get('vs_upright')
                    if not v:
                        lines.append(f"{n:<{w}} {t:<5} no upright workbook to compare with")
                        continue
                    lines.append(f"{n:<{w}} {t:<5} {str(v['tables']) + '/' + str(v['tables_upright']):>7} "
                                 f"{v['shapes_common']:>6} {'yes' if v['same_shapes'] else 'no':>5} "
                                 f"{v['words_kept']:5.2f} {v['words_extra']:5.2f} {v['cells_in_place']:5.2f}  {shapes}")
        elif fmt == 'text':
            lines.append("== text: the turned output's words against the upright output's (wordbag.py)")
            lines.append(f"{'file':<{w}} {'turn':<5} {'recall':>6} {'extra':>6} {'words':>7}")
            for n, t, fm in rows():
                res = fm.get(fmt)
                if not res or t == UPRIGHT:
                    continue
                if 'error' in res:
                    lines.append(f"{n:<{w}} {t:<5} {res['error']}")
                    continue
                v = res.get('vs_upright')
                if v:
                    lines.append(f"{n:<{w}} {t:<5} {v['recall']:6.3f} {v['extra']:6.3f} {v['words']:>7}")

    lines.append('')
    lines.append(f'== summary: mean per format and turn (files); word, powerpoint, html: found / within 10 pt / '
                 f'within 2 pt / files with equal pages; excel: same sheets and shapes / words kept / cells in place; text: recall')
    for fmt in formats:
        for t in turns_seen:
            items = [results[n][t].get(fmt) for n in order if t in results[n]]
            items = [r for r in items if r]
            if not items:
                continue
            if fmt in ('word', 'powerpoint', 'html'):
                hs = [headline(fmt, r) for r in items]
                ok = [h for h in hs if h]
                if not ok:
                    lines.append(f'{fmt:<10} {t:<5} ({len(items)}) all failed')
                    continue
                mean = {k: sum(h[k] for h in hs if h) / len(hs) for k in ('found', 'within10', 'within2')}
                eq = sum(1 for h in ok if h['pages_out'] == h['pages_pdf'])
                lines.append(f"{fmt:<10} {t:<5} ({len(items):>2}) {mean['found']:.3f} / {mean['within10']:.3f} / "
                             f"{mean['within2']:.3f} / {eq} of {len(items)}" +
                             (f'  ({len(items) - len(ok)} failed, counted as 0)' if len(ok) < len(items) else ''))
            elif fmt == 'excel' and t != UPRIGHT:
                vs = [r.get('vs_upright') for r in items]
                ok = [v for v in vs if v]
                if ok:
                    same = sum(1 for v in ok if v['tables'] == v['tables_upright'] and v['same_shapes'])
                    lines.append(f"{fmt:<10} {t:<5} ({len(items):>2}) same sheets and shapes {same} of {len(items)}, "
                                 f"words kept {sum(v['words_kept'] for v in ok) / len(items):.3f}, "
                                 f"cells in place {sum(v['cells_in_place'] for v in ok) / len(items):.3f}")
            elif fmt == 'text' and t != UPRIGHT:
                ok = [r['vs_upright'] for r in items if r.get('vs_upright')]
                if ok:
                    lines.append(f"{fmt:<10} {t:<5} ({len(items):>2}) recall "
                                 f"{sum(v['recall'] for v in ok) / len(items):.3f}, extra "
                                 f"{sum(v['extra'] for v in ok) / len(ok):.3f}")
    lines.append('')
    lines.append(f'== turned copies under {THRESHOLD} at 10 pt (failed ones included); '
                 f'in brackets those whose upright file is at or above {THRESHOLD}')
    for fmt in formats:
        if fmt not in ('word', 'powerpoint', 'html'):
            continue
        parts, total, total_fall, count = [], 0, 0, 0
        for t in turns_seen:
            if t == UPRIGHT:
                continue
            under = fall = n_t = 0
            for n in order:
                res = results[n].get(t, {}).get(fmt)
                if res is None:
                    continue
                n_t += 1
                h = headline(fmt, res)
                if not h or h['within10'] < THRESHOLD:
                    under += 1
                    up = headline(fmt, results[n].get(UPRIGHT, {}).get(fmt))
                    if up and up['within10'] >= THRESHOLD:
                        fall += 1
            if n_t:
                parts.append(f'{t} {under}({fall}) of {n_t}')
                total, total_fall, count = total + under, total_fall + fall, count + n_t
        lines.append(f"{fmt:<10} {total}({total_fall}) of {count}: " + ', '.join(parts))
    return '\n'.join(lines)


# ---------------------------------------------------------------- compare

def compare(old_path, new_path):
    old, new = (json.load(open(p)) for p in (old_path, new_path))
    ro, rn = old['results'], new['results']
    for word, d in (('before', old), ('after', new)):
        print(f"{word + ':':<7} {d.get('label') or d.get('bench')} ({d.get('commit', '')}, {d.get('date', '')})")
    w = max([len(n) for n in rn] + [10])
    for fmt in FORMATS:
        out = []
        for name in rn:
            for turn in [UPRIGHT] + TURNS:
                a = ro.get(name, {}).get(turn, {}).get(fmt)
                b = rn.get(name, {}).get(turn, {}).get(fmt)
                if b is None:
                    continue
                fa, fb = figure(fmt, a, turn), figure(fmt, b, turn)
                if fb is None and fa is None:
                    continue
                mark = ''
                if isinstance(fa, tuple) and isinstance(fb, tuple) and isinstance(fa[0], float) \
                        and isinstance(fb[0], float):
                    d = fb[0] - fa[0]
                    mark = f'{d:+.2f}' if abs(d) >= 0.005 else '='
                out.append(f"{name:<{w}} {turn:<5} {show_figure(fmt, fa):>30} -> {show_figure(fmt, fb):<30} {mark}")
        if out:
            print()
            print(f'== {fmt}: ' + {'word': 'within 10 pt (frame) found pages', 'powerpoint': 'within 10 pt (frame) found pages',
                                   'html': 'within 10 pt found pages',
                                   'excel': 'words kept, sheets/upright, same shapes, cells in place',
                                   'text': 'recall, extra'}[fmt])
            print('\n'.join(out))


def figure(fmt, res, turn):
    if res is None:
        return None
    if 'error' in res:
        return res['error']
    if fmt in ('word', 'powerpoint', 'html'):
        h = headline(fmt, res)
        if not h:
            return None
        frame = best_frame(res) if fmt != 'html' and turn != UPRIGHT else ''
        return (h['within10'], h['found'], f"{h['pages_out']}/{h['pages_pdf']}", frame)
    v = res.get('vs_upright')
    if fmt == 'excel':
        if turn == UPRIGHT:
            return ('sheets', len(res.get('sheets', [])))
        return (v['words_kept'], f"{v['tables']}/{v['tables_upright']}", 'same' if v['same_shapes'] else 'other',
                v.get('cells_in_place', float('nan'))) if v else None
    if fmt == 'text':
        return (v['recall'], v['extra']) if v else None
    return None


def show_figure(fmt, f):
    if f is None:
        return '-'
    if isinstance(f, str):
        return f[:30]
    if fmt in ('word', 'powerpoint', 'html'):
        return f"{f[0]:.2f}{(' ' + f[3]) if f[3] else ''} {f[1]:.2f} {f[2]}"
    if fmt == 'excel':
        return f'{f[0]} {f[1]}' if f[0] == 'sheets' else f'{f[0]:.2f} {f[1]} {f[2]} {f[3]:.2f}'
    return f'{f[0]:.3f} {f[1]:.3f}'


# ---------------------------------------------------------------- main

def parse(argv):
    import argparse
    p = argparse.ArgumentParser(description=__doc__.split('\n\n')[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--compare', nargs=2, metavar=('OLD', 'NEW'))
    p.add_argument('bench', nargs='?')
    p.add_argument('uprights', nargs='*')
    p.add_argument('--turned')
    p.add_argument('--make-turned', action='store_true')
    p.add_argument('--twin', action='append', default=[])
    p.add_argument('--turns', default=','.join(TURNS))
    p.add_argument('--formats', default=','.join(FORMATS))
    p.add_argument('--only', default='')
    p.add_argument('-j', type=int, default=4)
    p.add_argument('--timeout', type=int, default=120)
    p.add_argument('--work')
    p.add_argument('--json')
    p.add_argument('--reuse', action='store_true')
    p.add_argument('--label', default='')
    a = p.parse_args(argv)
    if a.compare:
        return a
    if not a.bench or not a.uprights:
        p.error('give BENCH_CONVERT and at least one upright PDF or folder')
    if not os.access(a.bench, os.X_OK):
        p.error(f'{a.bench} is not a program')
    a.bench = os.path.abspath(a.bench)
    a.turns = [t for t in a.turns.split(',') if t]
    a.formats = [f for f in a.formats.split(',') if f]
    for t in a.turns:
        if t not in TURNS:
            p.error(f'unknown turn {t} (known: {",".join(TURNS)})')
    for f in a.formats:
        if f not in FORMATS:
            p.error(f'unknown format {f} (known: {",".join(FORMATS)})')
    a.only = set(x for x in a.only.split(',') if x)
    if a.make_turned and not a.turned:
        p.error('--make-turned needs --turned DIR')
    if a.turned:
        os.makedirs(a.turned, exist_ok=True)
    return a


def main(argv):
    args = parse(argv)
    if args.compare:
        compare(*args.compare)
        return 0
    for prog in ['soffice', 'pdftotext', 'pdfinfo'] + (['chromium'] if 'html' in args.formats else []) + \
            (['qpdf'] if args.make_turned else []):
        if not shutil.which(prog):
            sys.exit(f'turned_pages: {prog} is missing (apt-get install it)')
    if 'excel' in args.formats:
        try:
            import openpyxl  # noqa: F401
        except ImportError:
            sys.exit('turned_pages: openpyxl is missing (apt-get install python3-openpyxl)')
    lf, _ = tools()
    files = collect(args)
    if not files:
        sys.exit('turned_pages: no upright file to measure')
    global _profiles_root
    _profiles_root = tempfile.mkdtemp(prefix='turned-pages-lo-')
    if args.reuse and not args.work:
        sys.exit('turned_pages: --reuse needs --work DIR')
    keep = bool(args.work)
    args.work = os.path.abspath(args.work) if keep else tempfile.mkdtemp(prefix='turned-pages-')
    os.makedirs(args.work, exist_ok=True)

    tasks = []
    for name, up, turned in files:
        for turn, src in [(UPRIGHT, up)] + sorted(turned.items(), key=lambda kv: TURNS.index(kv[0])):
            for fmt in args.formats:
                tasks.append((name, turn, src, up, fmt))
    say(f'{len(files)} upright files, {len(tasks)} conversions, {args.j} at once, outputs in {args.work}')
    results = {name: {} for name, _, _ in files}
    start = time.monotonic()
    done = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.j) as pool:
        futs = {pool.submit(run_task, args, lf, *t): t for t in tasks}
        for fut in concurrent.futures.as_completed(futs):
            name, turn, src, up, fmt = futs[fut]
            try:
                res = fut.result()
            except Exception as e:  # a measuring fault stays one row's error, not the run's end
                res = {'error': f'{type(e).__name__}: {e}'}
            results[name].setdefault(turn, {})[fmt] = res
            done += 1
            if done % 20 == 0 or done == len(tasks):
                say(f'  {done}/{len(tasks)} done, {time.monotonic() - start:.0f} s')
    # Rows in the order of the set, turns in their order.
    results = {n: {t: results[n][t] for t in [UPRIGHT] + TURNS if t in results[n]} for n, _, _ in files}
    cross(results)
    order = [n for n, _, _ in files]
    text = report(results, order, args.formats)
    print(text)
    if args.json:
        commit = subprocess.run(['git', '-C', os.path.dirname(args.bench), 'rev-parse', '--short', 'HEAD'],
                                capture_output=True, text=True).stdout.strip()
        doc = {'bench': args.bench, 'commit': commit, 'label': args.label, 'date': datetime.datetime.now().isoformat(timespec='seconds'),
               'files': {n: {'upright': os.path.abspath(up), 'turned': {t: os.path.abspath(p) for t, p in tr.items()}}
                         for n, up, tr in files},
               'seconds': round(time.monotonic() - start), 'results': results, 'report': text}
        with open(args.json, 'w') as f:
            json.dump(doc, f, indent=1)
        say(f'results written to {args.json}')
    if not keep:
        shutil.rmtree(args.work, ignore_errors=True)
    shutil.rmtree(_profiles_root, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
