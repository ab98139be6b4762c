#!/usr/bin/python3
"""Measures, page by page, where the Word, PowerPoint and HTML outputs put the PDF's words and
whether the rules they draw lie on the PDF's rules. Run by hand, not by ctest.

  table_fidelity.py BENCH_CONVERT [options] PDF-or-folder...   measure
  table_fidelity.py --compare OLD.json NEW.json                 per file and format: before -> after

Each PDF is converted by bench_convert; Word and PowerPoint outputs are rendered by LibreOffice,
HTML sites printed by print_html.py (Chromium). Per page of the PDF:
  found, within 10 pt, within 2 pt   layout_fidelity.py on that page alone
  rules placed                       rule_fidelity.py: the share of the output's drawn rule length
                                     that lies on a rule (or the ink) of the PDF; 1.0 where the
                                     output draws no rule
and per file the pages written against the PDF's. Options:
  --formats LIST   word,powerpoint,html (default: all three)
  -j N             conversions and measurements run at once (default 4)
  --timeout S      a conversion is stopped after S seconds (default 180)
  --work DIR       keep the outputs there (default: a temporary folder, removed)
  --reuse          keep the outputs in --work that are newer than bench_convert and their source
  --json FILE      write the results as JSON (for --compare)
  --label TEXT     names the run in the JSON
  --pages          print every page's figures, not only each file's
The compare lists every file and format whose worst page (within 10 pt, or rules placed) or page
count changed, and marks a loss with "LOSS".
Needs LibreOffice, poppler-utils, chromium, python3-pdfminer and python3-pil, and the measuring
tools in shared/tools beside the checkout (or QUORBEL_TOOLS).
"""
import concurrent.futures
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import turned_pages as tp

FORMATS = ['word', 'powerpoint', 'html']
# A page figure lower than this, or a page count that differs, is marked in the report.
TARGET = 0.95


def rule_tool():
    sys.path.insert(0, tp.TOOLS)
    try:
        import rule_fidelity
    except ImportError as e:
        sys.exit(f'table_fidelity: rule_fidelity.py cannot be loaded from {tp.TOOLS} ({e}); '
                 'apt-get install python3-pdfminer python3-pil')
    return rule_fidelity


def split_pages(pdf, folder):
    """The PDF's pages as one-page files, in order."""
    os.makedirs(folder, exist_ok=True)
    subprocess.run(['pdfseparate', pdf, os.path.join(folder, 'p%d.pdf')], capture_output=True, timeout=600)
    n = tp.pdf_pages(pdf)
    return [os.path.join(folder, f'p{k}.pdf') for k in range(1, n + 1)]


def page_words(lf, orig_pages, conv_pages):
    """Per page of the PDF: words, found, within 10 pt, within 2 pt (a page the output lacks finds nothing)."""
    rows = []
    for i, op in enumerate(orig_pages):
        if i < len(conv_pages) and os.path.exists(conv_pages[i]) and os.path.exists(op):
            _, _, total, matched, w2, w10, _ = lf.measure(op, conv_pages[i])
        else:
            total = len(lf.words(op)[0]['words']) if os.path.exists(op) else 0
            matched = w2 = w10 = 0
        t = max(total, 1)
        rows.append({'words': total, 'found': matched / t if total else 1.0,
                     'within10': w10 / t if total else 1.0, 'within2': w2 / t if total else 1.0})
    return rows


def measure_one(args, lf, rf, name, src, fmt):
    base = os.path.join(args.work, name, fmt)
    dest = base + tp.EXTENSION[fmt]
    out, secs, why = tp.convert(args, fmt, src, dest, base + '.log')
    res = {'seconds': None if secs is None else round(secs, 2), 'pages_pdf': tp.pdf_pages(src)}
    if out is None:
        res['error'] = why
        tp.say(f'  {name} {fmt}: conversion failed ({why})')
        return res
    if fmt == 'html':
        pdf = base + '-printed.pdf'
        if not (args.reuse and tp.fresh(pdf, out)):
            if os.path.exists(pdf):
                os.remove(pdf)
            r = subprocess.run([sys.executable, os.path.join(tp.TOOLS, 'print_html.py'), src, out, pdf],
                               capture_output=True, text=True, timeout=3600)
            if not os.path.exists(pdf):
                res['error'] = 'print_html.py printed nothing: ' + (r.stdout + r.stderr).strip()[-200:]
                return res
    else:
        rdir = base + '-render'
        pdf = os.path.join(rdir, os.path.splitext(os.path.basename(out))[0] + '.pdf')
        if not (args.reuse and tp.fresh(pdf, out)):
            shutil.rmtree(rdir, ignore_errors=True)
            os.makedirs(rdir)
            pdf = tp.render(out, rdir)
        if not pdf:
            res['error'] = 'LibreOffice rendered nothing'
            return res
    res['pages_out'] = tp.pdf_pages(pdf)
    split = tempfile.mkdtemp(prefix='pages-', dir=args.work)
    try:
        words = page_words(lf, split_pages(src, os.path.join(split, 'orig')), split_pages(pdf, os.path.join(split, 'out')))
    finally:
        shutil.rmtree(split, ignore_errors=True)
    rules = {p: (lo, lc, share) for p, lo, lc, share in rf.compare(src, pdf)}
    pages = []
    for i, w in enumerate(words):
        lo, lc, share = rules.get(i + 1, (0, 0, 1.0))
        pages.append(dict(w, rules=share, rule_pdf=round(lo), rule_out=round(lc)))
    res['pages'] = pages
    # Pages the output has beyond the PDF's: rules there lie on nothing of the PDF.
    res['extra_rule_pages'] = sum(1 for p, (lo, lc, share) in rules.items() if p > len(words) and lc > 0)
    return res


def summary(res):
    """(mean within 10 pt, worst page within 10 pt, worst rules placed, pages out/pdf) or None."""
    if not res or 'error' in res or not res.get('pages'):
        return None
    pages = res['pages']
    counted = [p for p in pages if p['words']]
    mean = sum(p['within10'] * p['words'] for p in counted) / sum(p['words'] for p in counted) if counted else 1.0
    worst = min((p['within10'] for p in counted), default=1.0)
    drawn = [p['rules'] for p in pages if p['rule_out'] > 0]
    return mean, worst, min(drawn, default=1.0), f"{res.get('pages_out', 0)}/{res.get('pages_pdf', 0)}"


def short(s):
    return f'{s[0]:.3f} {s[1]:.3f} {s[2]:.3f} {s[3]:>5}' if s else '-'


def report(results, order, formats, every_page):
    lines = []
    w = max([len(n) for n in order] + [10])
    for fmt in formats:
        lines.append('')
        lines.append(f'== {fmt}: within 10 pt (file, worst page), rules placed (worst page drawing rules), '
                     f'pages out/PDF; pages under {TARGET}: within 10 pt / rules')
        for n in order:
            res = results[n].get(fmt)
            if res is None:
                continue
            if 'error' in res:
                lines.append(f'{n:<{w}} {res["error"]}')
                continue
            s = summary(res)
            low10 = [i + 1 for i, p in enumerate(res['pages']) if p['words'] and p['within10'] < TARGET]
            lowr = [i + 1 for i, p in enumerate(res['pages']) if p['rule_out'] > 0 and p['rules'] < TARGET]
            lines.append(f'{n:<{w}} {short(s)}   {pagelist(low10)} / {pagelist(lowr)}')
            if every_page:
                for i, p in enumerate(res['pages']):
                    lines.append(f"{'':<{w}}   p{i + 1}: words {p['words']} found {p['found']:.2f} "
                                 f"w10 {p['within10']:.3f} w2 {p['within2']:.3f} rules {p['rules']:.3f} "
                                 f"(pdf {p['rule_pdf']} pt, out {p['rule_out']} pt)")
    return '\n'.join(lines)


def pagelist(pages):
    if not pages:
        return '-'
    text = ','.join(map(str, pages[:12]))
    return text + (f'...({len(pages)})' if len(pages) > 12 else '')


def compare(old_path, new_path):
    old, new = (json.load(open(p)) for p in (old_path, new_path))
    for word, d in (('before', old), ('after', new)):
        print(f"{word + ':':<7} {d.get('label') or d.get('bench')} ({d.get('commit', '')}, {d.get('date', '')})")
    ro, rn = old['results'], new['results']
    w = max([len(n) for n in rn] + [10])
    losses = 0
    for fmt in FORMATS:
        out = []
        for name in rn:
            a, b = ro.get(name, {}).get(fmt), rn.get(name, {}).get(fmt)
            if b is None:
                continue
            sa, sb = summary(a), summary(b)
            mark = ''
            if sa and sb:
                pa, pb = a['pages'], b['pages']
                worse = [i + 1 for i, (x, y) in enumerate(zip(pa, pb))
                         if y['within10'] < x['within10'] - 0.02 or y['rules'] < x['rules'] - 0.02]
                out_n, pdf_n = sb[3].split('/')
                if worse or (sa[3] != sb[3] and out_n != pdf_n):
                    mark = 'LOSS on pages ' + pagelist(worse) if worse else 'LOSS: pages ' + sb[3]
                    losses += 1
                elif sa == sb:
                    continue
            elif sb is None and sa is not None:
                mark = 'LOSS: ' + (b.get('error', 'nothing measured'))
                losses += 1
            out.append(f'{name:<{w}} {short(sa):>27} -> {short(sb):<27} {mark}')
        if out:
            print(f'\n== {fmt}: within 10 pt (file, worst page), worst rules placed, pages out/PDF')
            print('\n'.join(out))
    print(f'\n{losses} file(s) and format(s) lost something')


def parse(argv):
    import argparse
    p = argparse.ArgumentParser(description=__doc__.split('\n\n')[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--compare', nargs=2, metavar=('OLD', 'NEW'))
    p.add_argument('bench', nargs='?')
    p.add_argument('pdfs', nargs='*')
    p.add_argument('--formats', default=','.join(FORMATS))
    p.add_argument('-j', type=int, default=4)
    p.add_argument('--timeout', type=int, default=180)
    p.add_argument('--work')
    p.add_argument('--json')
    p.add_argument('--reuse', action='store_true')
    p.add_argument('--label', default='')
    p.add_argument('--pages', action='store_true')
    a = p.parse_intermixed_args(argv)
    if a.compare:
        return a
    if not a.bench or not a.pdfs:
        p.error('give BENCH_CONVERT and at least one PDF or folder')
    if not os.access(a.bench, os.X_OK):
        p.error(f'{a.bench} is not a program')
    a.bench = os.path.abspath(a.bench)
    a.formats = [f for f in a.formats.split(',') if f]
    for f in a.formats:
        if f not in FORMATS:
            p.error(f'unknown format {f} (known: {",".join(FORMATS)})')
    if a.reuse and not a.work:
        p.error('--reuse needs --work DIR')
    return a


def collect(items):
    files = []
    for item in items:
        if os.path.isdir(item):
            files += [os.path.join(item, f) for f in sorted(os.listdir(item)) if f.lower().endswith('.pdf')]
        elif os.path.isfile(item):
            files.append(item)
        else:
            sys.exit(f'table_fidelity: {item} does not exist')
    named = {}
    for f in files:
        name = os.path.splitext(os.path.basename(f))[0]
        if name in named:
            sys.exit(f'table_fidelity: two files are named {name}')
        named[name] = os.path.abspath(f)
    return named


def main(argv):
    args = parse(argv)
    if args.compare:
        compare(*args.compare)
        return 0
    for prog in ['soffice', 'pdftotext', 'pdfinfo', 'pdfseparate', 'pdftoppm'] + \
            (['chromium'] if 'html' in args.formats else []):
        if not shutil.which(prog):
            sys.exit(f'table_fidelity: {prog} is missing (apt-get install it)')
    lf, _ = tp.tools()
    rf = rule_tool()
    files = collect(args.pdfs)
    tp._profiles_root = tempfile.mkdtemp(prefix='table-fidelity-lo-')
    keep = bool(args.work)
    args.work = os.path.abspath(args.work) if keep else tempfile.mkdtemp(prefix='table-fidelity-')
    os.makedirs(args.work, exist_ok=True)
    tasks = [(name, src, fmt) for name, src in files.items() for fmt in args.formats]
    tp.say(f'{len(files)} files, {len(tasks)} conversions, {args.j} at once, outputs in {args.work}')
    results = {name: {} for name in files}
    start = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.j) as pool:
        futs = {pool.submit(measure_one, args, lf, rf, *t): t for t in tasks}
        for k, fut in enumerate(concurrent.futures.as_completed(futs), 1):
            name, _, fmt = futs[fut]
            try:
                res = fut.result()
            except Exception as e:  # a measuring fault stays one row's error, not the run's end
                res = {'error': f'{type(e).__name__}: {e}'}
            results[name][fmt] = res
            if k % 10 == 0 or k == len(tasks):
                tp.say(f'  {k}/{len(tasks)} done, {time.monotonic() - start:.0f} s')
    text = report(results, list(files), args.formats, args.pages)
    print(text)
    if args.json:
        commit = subprocess.run(['git', '-C', os.path.dirname(args.bench), 'rev-parse', '--short', 'HEAD'],
                                capture_output=True, text=True).stdout.strip()
        with open(args.json, 'w') as f:
            json.dump({'bench': args.bench, 'commit': commit, 'label': args.label,
                       'date': datetime.datetime.now().isoformat(timespec='seconds'), 'files': files,
                       'seconds': round(time.monotonic() - start), 'results': results}, f, indent=1)
        tp.say(f'results written to {args.json}')
    if not keep:
        shutil.rmtree(args.work, ignore_errors=True)
    shutil.rmtree(tp._profiles_root, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
