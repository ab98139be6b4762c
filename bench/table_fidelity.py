#!/usr/bin/python3
"""Measures, page by page, what the Word, PowerPoint and HTML outputs of table PDFs look like where
users open them: where the PDF's words land, whether the rules drawn lie on the PDF's and the PDF's
rules are kept, whether fills agree. Run by hand, not by ctest.

  table_fidelity.py BENCH_CONVERT [options] PDF-or-folder...   measure
  table_fidelity.py --compare OLD.json NEW.json                 per file and format: before -> after
  table_fidelity.py --targets RUN.json                          a stored run against the targets

Each PDF is converted by bench_convert; Word and PowerPoint outputs are rendered by LibreOffice,
HTML sites printed by print_html.py (Chromium). Per page of the PDF:
  found, within 10 pt, within 2 pt   layout_fidelity.py on that page alone (a Symbol font's bullet,
                                     U+F0B7 in the PDF's text, read as the bullet U+2022)
  placed                             rule_fidelity.py: the share of the output's drawn rule length
                                     that lies on a rule (or the ink) of the PDF
  kept                               rule_fidelity.py: the share of the PDF's rule length that the
                                     output draws (a rule within 2 pt, or an unbroken line of ink)
  fills                              fill_fidelity.py: the share of either side's fill pixels that
                                     have a fill of nearly the same colour on the other side
A page where a figure has nothing to measure reads as agreeing (1.0) and is left out of the means:
placed where the output draws no rule, kept where the PDF draws none, fills where neither side has
a fill (fill_fidelity's "no fills"); the report shows such a figure as "-". A page the output lacks
finds nothing: words 0, kept 0 where the PDF has rules, fills 0 where it has fills. A cropped page
is measured as displayed: against a copy whose media boxes are the crop boxes.
A turned copy NAME-r90 / -r180 / -r270 whose upright NAME is measured too (or lies beside it), or
one named by --twin, is measured in Word and PowerPoint against both, the PDF as displayed and the
upright file (a turned page may be written in its reading frame), and the frame with the better
within 10 pt counts (marked "*" when it is the upright one); HTML shows the page as the PDF
displays it.
Per file: every figure's worst page and mean (words weighted by the page's words), and the pages
written against the PDF's. Options:
  --formats LIST   word,powerpoint,html (default: all three)
  --twin TURNED=UPRIGHT
                   a turned file and its upright file, whatever their names; may be repeated
  -j N             conversions and measurements run at once, each in its own process with its own
                   LibreOffice profile (default 4)
  --timeout S      a conversion is stopped after S seconds (default 180)
  --work DIR       keep the outputs there (default: a temporary folder, removed)
  --reuse          keep the outputs in --work that are newer than bench_convert and their source
  --json FILE      write the results as JSON (for --compare and --targets); written as results
                   come in, so a long run can be read before it ends
  --label TEXT     names the run in the JSON
  --pages          print every page's figures, not only each file's
  --targets        after the report, check the targets (also: --targets RUN.json alone)
Targets: on every page kept, placed and fills >= 0.90 and within 10 pt >= 0.95; per format the
means over all files' pages of each >= 0.95. Each is printed with "met" or "MISSED"; the exit
status is 1 when one is missed.
The compare lists every file and format whose worst page or mean of any figure, or page count,
changed, and marks a loss ("LOSS": a page's figure down by more than 0.02, a mean down by more than
0.01, or a page count that no longer matches the PDF's).
Needs LibreOffice, poppler-utils, chromium, python3-pdfminer and python3-pil, and the measuring
tools in shared/tools beside the checkout (or QUORBEL_TOOLS).
"""
import concurrent.futures
import datetime
import functools
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import turned_pages as tp

FORMATS = ['word', 'powerpoint', 'html']
FIGURES = ['found', 'within10', 'within2', 'placed', 'kept', 'fills']
# The page targets; every figure's mean per format is held to MEAN_TARGET.
PAGE_TARGETS = {'within10': 0.95, 'placed': 0.90, 'kept': 0.90, 'fills': 0.90}
MEAN_TARGET = 0.95
TARGETED = ['within10', 'placed', 'kept', 'fills']
TURNED = re.compile(r'^(.*)-r(90|180|270)$')
# The measuring tools, loaded in main before the workers are forked.
LF = RF = FF = None


def load_tools():
    global LF, RF, FF
    LF, _ = tp.tools()
    sys.path.insert(0, tp.TOOLS)
    try:
        import fill_fidelity
        import rule_fidelity
    except ImportError as e:
        sys.exit(f'table_fidelity: rule_fidelity.py or fill_fidelity.py cannot be loaded from {tp.TOOLS} ({e}); '
                 'apt-get install python3-pdfminer python3-pil')
    # A Symbol font's bullet: the PDF's text gives its private-use code (U+F0B7), the outputs write
    # the bullet a reader sees (U+2022); either side reads as the bullet.
    pdf_words = LF.words

    def bullet_words(pdf):
        pages = pdf_words(pdf)
        for p in pages:
            p['words'] = [(w[0].replace('\uf0b7', '\u2022'),) + tuple(w[1:]) for w in p['words']]
        return pages
    LF.words = bullet_words
    # placed and kept read the same files' rules: read each file once per worker.
    rule_fidelity.rules = functools.lru_cache(maxsize=8)(rule_fidelity.rules)
    RF, FF = rule_fidelity, fill_fidelity


def split_pages(pdf, folder):
    """The PDF's pages as one-page files, in order."""
    os.makedirs(folder, exist_ok=True)
    subprocess.run(['pdfseparate', pdf, os.path.join(folder, 'p%d.pdf')], capture_output=True, timeout=600)
    n = tp.pdf_pages(pdf)
    return [os.path.join(folder, f'p{k}.pdf') for k in range(1, n + 1)]


def page_words(orig_pages, conv_pages):
    """Per page of the PDF: words, found, within 10 pt, within 2 pt (a page the output lacks finds nothing)."""
    rows = []
    for i, op in enumerate(orig_pages):
        if i < len(conv_pages) and os.path.exists(conv_pages[i]) and os.path.exists(op):
            _, _, total, matched, w2, w10, _ = LF.measure(op, conv_pages[i])
        else:
            total = len(LF.words(op)[0]['words']) if os.path.exists(op) else 0
            matched = w2 = w10 = 0
        t = max(total, 1)
        rows.append({'words': total, 'found': matched / t if total else 1.0,
                     'within10': w10 / t if total else 1.0, 'within2': w2 / t if total else 1.0})
    return rows


def has_fills(pdf, page):
    """Whether a page of the PDF has fills as fill_fidelity.py counts them (60 fill pixels or more)."""
    d = tempfile.mkdtemp(prefix='fills-')
    try:
        subprocess.run(['pdftoppm', '-r', str(FF.DPI), '-cropbox', '-f', str(page), '-l', str(page), pdf,
                        os.path.join(d, 'a')], capture_output=True, timeout=600)
        from PIL import Image
        imgs = [os.path.join(d, f) for f in os.listdir(d)]
        if not imgs:
            return False
        return sum(map(sum, FF.fill_mask(Image.open(imgs[0]).convert('RGB')))) >= 60
    finally:
        shutil.rmtree(d, ignore_errors=True)


def measure_pages(src, pdf, work):
    """Every figure of every page of src against the output's rendering pdf."""
    split = tempfile.mkdtemp(prefix='pages-', dir=work)
    try:
        words = page_words(split_pages(src, os.path.join(split, 'orig')), split_pages(pdf, os.path.join(split, 'out')))
    finally:
        shutil.rmtree(split, ignore_errors=True)
    rules = {p: (lo, lc, share) for p, lo, lc, share in RF.compare(src, pdf)}
    kept = {p: share for p, _, share in RF.kept(src, pdf)}
    fills = {p: share for p, share in FF.compare(src, pdf)}
    n_out = tp.pdf_pages(pdf)
    pages = []
    for i, w in enumerate(words):
        lo, lc, share = rules.get(i + 1, (0, 0, 1.0))
        fill = fills.get(i + 1)
        if i >= n_out and fill == 0.0 and not has_fills(src, i + 1):
            fill = None  # fill_fidelity reads a page the output lacks as 0 even where the PDF has no fill
        pages.append(dict(w, placed=share if lc > 0 else None, kept=kept.get(i + 1), fills=fill,
                          rule_pdf=round(lo), rule_out=round(lc)))
    # Pages the output has beyond the PDF's: rules there lie on nothing of the PDF.
    extra = sum(1 for p, (lo, lc, share) in rules.items() if p > len(words) and lc > 0)
    return pages, extra


def output_pdf(args, res, fmt, src, out, base):
    """The output as users see it, as a PDF: LibreOffice's rendering or Chromium's print."""
    if fmt == 'html':
        pdf = base + '-printed.pdf'
        if not (args.reuse and tp.fresh(pdf, out)):
            if os.path.exists(pdf):
                os.remove(pdf)
            r = subprocess.run([sys.executable, os.path.join(tp.TOOLS, 'print_html.py'), src, out, pdf],
                               capture_output=True, text=True, timeout=3600)
            if not os.path.exists(pdf):
                res['error'] = 'print_html.py printed nothing: ' + (r.stdout + r.stderr).strip()[-200:]
                return None
        return pdf
    rdir = base + '-render'
    pdf = os.path.join(rdir, os.path.splitext(os.path.basename(out))[0] + '.pdf')
    if not (args.reuse and tp.fresh(pdf, out)):
        # A rendering stopped half-way leaves LibreOffice's lock file, which fails the next one.
        shutil.rmtree(rdir, ignore_errors=True)
        os.makedirs(rdir)
        pdf = tp.render(out, rdir)
    if not pdf:
        res['error'] = 'LibreOffice rendered nothing'
    return pdf


def measure_one(args, name, src, upright, fmt):
    base = os.path.join(args.work, name, fmt)
    dest = base + tp.EXTENSION[fmt]
    out, secs, why = tp.convert(args, fmt, src, dest, base + '.log')
    res = {'seconds': None if secs is None else round(secs, 2), 'pages_pdf': tp.pdf_pages(src)}
    if out is None:
        res['error'] = why
        tp.say(f'  {name} {fmt}: conversion failed ({why})')
        return res
    pdf = output_pdf(args, res, fmt, src, out, base)
    if not pdf:
        return res
    res['pages_out'] = tp.pdf_pages(pdf)
    # A cropped PDF is measured as displayed: the tools read its words and rules in media box space.
    shown = tp.displayed_copy(src, base + '-displayed')
    res['pages'], res['extra_rule_pages'] = measure_pages(shown, pdf, args.work)
    res['frame'] = 'displayed'
    if upright and fmt != 'html':
        pages, extra = measure_pages(tp.displayed_copy(upright, base + '-displayed-upright'), pdf, args.work)
        if file_mean(pages, 'within10') > file_mean(res['pages'], 'within10'):
            res['pages_displayed'] = res['pages']
            res['pages'], res['extra_rule_pages'], res['frame'] = pages, extra, 'upright'
    return res


def run_one(args, name, src, upright, fmt):
    """measure_one in a worker process: a measuring fault stays one row's error, not the run's end."""
    try:
        return measure_one(args, name, src, upright, fmt)
    except Exception as e:
        return {'error': f'{type(e).__name__}: {e}'}


# ---------------------------------------------------------------- figures

def measured(pages, fig):
    """(value, weight) of the pages where the figure measures something."""
    if fig in ('found', 'within10', 'within2'):
        return [(p[fig], p['words']) for p in pages if p['words']]
    return [(p[fig], 1) for p in pages if p.get(fig) is not None]


def file_mean(pages, fig):
    m = measured(pages, fig)
    return sum(v * w for v, w in m) / sum(w for _, w in m) if m else None


def worst(pages, fig):
    return min((v for v, _ in measured(pages, fig)), default=None)


def summary(res):
    """Per figure (worst page, mean) and 'out/pdf' pages, or None where nothing was measured."""
    if not res or 'error' in res or 'pages' not in res:
        return None
    s = {fig: (worst(res['pages'], fig), file_mean(res['pages'], fig)) for fig in FIGURES}
    s['pages'] = f"{res.get('pages_out', 0)}/{res.get('pages_pdf', 0)}"
    return s


def num(v):
    """A share in five characters: .937, 1.00 (whatever rounds to it), - where nothing was measured."""
    if v is None:
        return '    -'
    text = f'{v:.3f}'
    return f'{text[1:]:>5}' if text.startswith('0.') else f'{v:5.2f}'


def short(s):
    """The figures of a summary on one line: worst/mean of each, then the pages."""
    if not s:
        return '-'
    return ' '.join(f'{num(s[f][0])}/{num(s[f][1])}' for f in FIGURES) + f' {s["pages"]:>6}'


HEAD = 'worst page/mean of each figure, pages out/PDF'


def page_misses(pages):
    """{figure: [pages under its page target]}."""
    miss = {}
    for fig, t in PAGE_TARGETS.items():
        low = [i + 1 for i, p in enumerate(pages) if p.get(fig) is not None and (fig not in ('within10',) or p['words'])
               and p[fig] < t]
        if low:
            miss[fig] = low
    return miss


def report(results, order, formats, every_page):
    lines = []
    w = max([len(n) for n in order] + [10]) + 1
    for fmt in formats:
        lines.append('')
        lines.append(f'== {fmt}: ' + HEAD + '; pages under the page targets')
        lines.append(f'{"":<{w}} ' + '  '.join(f'{f:^11}' for f in FIGURES))
        for n in order:
            res = results.get(n, {}).get(fmt)
            if res is None:
                continue
            if 'error' in res:
                lines.append(f'{n:<{w}} {res["error"]}')
                continue
            mark = '*' if res.get('frame') == 'upright' else ' '
            miss = page_misses(res['pages'])
            lines.append(f'{n + mark:<{w}} {short(summary(res))}   ' +
                         ('; '.join(f'{f} {pagelist(p)}' for f, p in miss.items()) or '-'))
            if every_page:
                for i, p in enumerate(res['pages']):
                    lines.append(f"{'':<{w}}   p{i + 1}: words {p['words']} found {num(p['found'])} "
                                 f"w10 {num(p['within10'])} w2 {num(p['within2'])} placed {num(p['placed'])} "
                                 f"kept {num(p['kept'])} fills {num(p['fills'])} "
                                 f"(rules: pdf {p['rule_pdf']} pt, out {p['rule_out']} pt)")
    return '\n'.join(lines)


def targets(results, order, formats):
    """The targets' lines and whether every one is met."""
    lines, ok = ['', '== targets'], True
    w = max([len(n) for n in order] + [10])
    for fmt in formats:
        pooled = {fig: [] for fig in TARGETED}
        for n in order:
            res = results.get(n, {}).get(fmt)
            if res is None:
                continue
            if 'error' in res or 'pages' not in res:
                lines.append(f'{fmt:<10} {n:<{w}} MISSED: {res.get("error", "nothing measured")}')
                ok = False
                continue
            for fig in TARGETED:
                pooled[fig] += measured(res['pages'], fig)
            miss = page_misses(res['pages'])
            if miss:
                ok = False
                lines.append(f'{fmt:<10} {n:<{w}} MISSED: ' + '; '.join(
                    f'{f} < {PAGE_TARGETS[f]:.2f} on pages {pagelist(p)} (worst {worst(res["pages"], f):.3f})'
                    for f, p in miss.items()))
            else:
                lines.append(f'{fmt:<10} {n:<{w}} met: every page within 10 pt >= 0.95, placed, kept, fills >= 0.90')
        for fig in TARGETED:
            m = pooled[fig]
            mean = sum(v * wt for v, wt in m) / sum(wt for _, wt in m) if m else None
            good = mean is None or mean >= MEAN_TARGET
            ok &= good
            lines.append(f'{fmt:<10} {"mean " + fig:<{w}} {"met" if good else "MISSED"}: '
                         f'{"nothing measured" if mean is None else f"{mean:.3f}"} (target {MEAN_TARGET:.2f})')
    return '\n'.join(lines), ok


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
                worse = sorted({i + 1 for i, (x, y) in enumerate(zip(pa, pb)) for f in FIGURES
                                if x.get(f) is not None and (y.get(f) if y.get(f) is not None else 1.0) < x[f] - 0.02})
                means = [f for f in FIGURES if sa[f][1] is not None and sb[f][1] is not None and sb[f][1] < sa[f][1] - 0.01]
                out_n, pdf_n = sb['pages'].split('/')
                if worse or means or (sa['pages'] != sb['pages'] and out_n != pdf_n):
                    mark = 'LOSS' + (' on pages ' + pagelist(worse) if worse else '') + \
                        (' in the mean of ' + ','.join(means) if means else '') + \
                        ('' if out_n == pdf_n else ': pages ' + sb['pages'])
                    losses += 1
                elif short(sa) == short(sb):
                    continue
            elif sb is None and sa is not None:
                mark = 'LOSS: ' + (b.get('error', 'nothing measured'))
                losses += 1
            elif sa is None and sb is None:
                continue
            out.append(f'{name:<{w}} {short(sa)}\n{"":<{w - 2}}-> {short(sb)} {mark}')
        if out:
            print(f'\n== {fmt}: ' + HEAD)
            print(f'{"":<{w}} ' + '  '.join(f'{f:^11}' for f in FIGURES))
            print('\n'.join(out))
    print(f'\n{losses} file(s) and format(s) lost something')


def parse(argv):
    import argparse
    p = argparse.ArgumentParser(description=__doc__.split('\n\n')[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--compare', nargs=2, metavar=('OLD', 'NEW'))
    p.add_argument('--summary', metavar='RUN.json', help='check a stored run against the targets')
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
    p.add_argument('--targets', action='store_true')
    p.add_argument('--twin', action='append', default=[], metavar='TURNED=UPRIGHT')
    a = p.parse_intermixed_args(argv)
    if a.compare or a.summary:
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
    twins = {}
    for pair in a.twin:
        turned, _, upright = pair.partition('=')
        if not (os.path.isfile(turned) and os.path.isfile(upright)):
            p.error(f'--twin {pair}: both files must exist')
        twins[os.path.abspath(turned)] = os.path.abspath(upright)
    a.twin = twins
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


def upright_of(name, src, files, twins):
    """The upright file of a turned copy: given by --twin, or of NAME-rNN the NAME measured in the same
    run or beside it."""
    if src in twins:
        return twins[src]
    m = TURNED.match(name)
    if not m:
        return None
    if m.group(1) in files:
        return files[m.group(1)]
    beside = os.path.join(os.path.dirname(src), m.group(1) + '.pdf')
    return beside if os.path.isfile(beside) else None


def write_json(args, files, results, start):
    commit = subprocess.run(['git', '-C', os.path.dirname(args.bench), 'rev-parse', '--short', 'HEAD'],
                            capture_output=True, text=True).stdout.strip()
    tmp = args.json + '.part'
    with open(tmp, 'w') as f:
        json.dump({'bench': args.bench, 'commit': commit, 'label': args.label, 'formats': args.formats,
                   'date': datetime.datetime.now().isoformat(timespec='seconds'), 'files': files,
                   'seconds': round(time.monotonic() - start), 'results': results}, f, indent=1)
    os.replace(tmp, args.json)


def main(argv):
    args = parse(argv)
    if args.compare:
        compare(*args.compare)
        return 0
    if args.summary:
        run = json.load(open(args.summary))
        formats = run.get('formats') or [f for f in FORMATS if any(f in r for r in run['results'].values())]
        print(report(run['results'], list(run['results']), formats, False))
        text, ok = targets(run['results'], list(run['results']), formats)
        print(text)
        return 0 if ok else 1
    for prog in ['soffice', 'pdftotext', 'pdfinfo', 'pdfseparate', 'pdftoppm'] + \
            (['chromium'] if 'html' in args.formats else []):
        if not shutil.which(prog):
            sys.exit(f'table_fidelity: {prog} is missing (apt-get install it)')
    load_tools()
    files = collect(args.pdfs)
    tp._profiles_root = tempfile.mkdtemp(prefix='table-fidelity-lo-')
    keep = bool(args.work)
    args.work = os.path.abspath(args.work) if keep else tempfile.mkdtemp(prefix='table-fidelity-')
    os.makedirs(args.work, exist_ok=True)
    # The long files first, so that the last ones to finish are short.
    tasks = sorted(((name, src, upright_of(name, src, files, args.twin), fmt) for name, src in files.items()
                    for fmt in args.formats), key=lambda t: -os.path.getsize(t[1]))
    tp.say(f'{len(files)} files, {len(tasks)} conversions, {args.j} at once, outputs in {args.work}')
    results = {name: {} for name in files}
    start = time.monotonic()
    import multiprocessing
    with concurrent.futures.ProcessPoolExecutor(max_workers=args.j,
                                                mp_context=multiprocessing.get_context('fork')) as pool:
        futs = {pool.submit(run_one, args, *t): t for t in tasks}
        for k, fut in enumerate(concurrent.futures.as_completed(futs), 1):
            name, _, _, fmt = futs[fut]
            try:
                res = fut.result()
            except Exception as e:  # a worker lost stays one row's error, not the run's end
                res = {'error': f'{type(e).__name__}: {e}'}
            results[name][fmt] = res
            tp.say(f'  {k}/{len(tasks)} {name} {fmt} done, {time.monotonic() - start:.0f} s')
            if args.json:
                write_json(args, files, results, start)
    print(report(results, list(files), args.formats, args.pages))
    ok = True
    if args.targets:
        text, ok = targets(results, list(files), args.formats)
        print(text)
    if args.json:
        write_json(args, files, results, start)
        tp.say(f'results written to {args.json}')
    if not keep:
        shutil.rmtree(args.work, ignore_errors=True)
    shutil.rmtree(tp._profiles_root, ignore_errors=True)
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
