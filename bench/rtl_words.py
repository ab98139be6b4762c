#!/usr/bin/env python3
"""Right-to-left text against pdftotext: the words that hold a digit or an Arabic or Hebrew
letter (NFKC; bidi control characters part words, punctuation at their ends is left out), recall and precision per file and format.

Usage: rtl_words.py BENCH_CONVERT FILE.pdf... [--formats text,word,powerpoint,html]

Each output is read back as a reader has it: plain text as written (UTF-16), Word saved as
text by LibreOffice, PowerPoint from its slides' XML (runs joined per paragraph), HTML from
its pages' text.

pdftotext turns the characters of a glyph that stands for several (a lam-alef ligature, a
word drawn as one glyph) letter by letter. Where a PDF was printed from an HTML page beside
it (FILE.html), each output is also scored against that page's text ("source")."""
import argparse, collections, glob, html, os, re, shutil, subprocess, sys, tempfile, unicodedata, zipfile

# Bidi controls part runs: pdftotext puts them between a number and the word it touches.
BIDI_CONTROLS = dict.fromkeys([0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E,
                               0x2066, 0x2067, 0x2068, 0x2069, 0xFEFF], ' ')
# Punctuation at a word's ends, which either side may set apart from it.
END_PUNCTUATION = '.,:;!?()[]{}"\'\u060c\u061b\u061f'


def rtl_or_digit(word):
    return any(c.isdigit() or '\u0590' <= c <= '\u08ff' for c in word)


def words(text):
    text = unicodedata.normalize('NFKC', text.translate(BIDI_CONTROLS))
    return collections.Counter(w for w in (t.strip(END_PUNCTUATION) for t in text.split()) if rtl_or_digit(w))


def decode(b):
    if b[:2] in (b'\xfe\xff', b'\xff\xfe'):
        return b.decode('utf-16')
    if len(b) > 1 and b[0] == 0 and b[1] != 0:
        return b.decode('utf-16-be', 'replace')
    return b.decode('utf-8', 'replace')


def read_word(doc, work, profile):
    subprocess.run(['soffice', '-env:UserInstallation=file://' + profile, '--headless', '--convert-to',
                    'txt:Text (encoded):UTF8', '--outdir', work, doc],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    txt = os.path.join(work, os.path.splitext(os.path.basename(doc))[0] + '.txt')
    return decode(open(txt, 'rb').read()) if os.path.exists(txt) else ''


def read_pptx(path):
    out = []
    with zipfile.ZipFile(path) as z:
        for name in sorted(n for n in z.namelist() if re.match(r'ppt/slides/slide\d+\.xml$', n)):
            xml = z.read(name).decode('utf-8')
            for para in re.findall(r'<a:p>.*?</a:p>', xml, re.S):
                out.append(''.join(html.unescape(t) for t in re.findall(r'<a:t>(.*?)</a:t>', para, re.S)))
    return '\n'.join(out)


def read_html(folder):
    out = []
    for page in sorted(glob.glob(os.path.join(folder, 'page*.html'))):
        s = open(page, encoding='utf-8').read()
        s = re.sub(r'<(style|script)[^>]*>.*?</\1>', ' ', s, flags=re.S)
        s = re.sub(r'</(div|p|td|tr|li|h\d)>|<br\s*/?>', '\n', s)
        out.append(html.unescape(re.sub(r'<[^>]+>', '', s)))
    return '\n'.join(out)


def read_source(page):
    s = open(page, encoding='utf-8').read()
    s = re.sub(r'<(style|script)[^>]*>.*?</\1>', ' ', s, flags=re.S)
    return html.unescape(re.sub(r'<[^>]+>', ' ', s))


def score(ours, ref):
    common = sum((ours & ref).values())
    nr, no = sum(ref.values()), sum(ours.values())
    return (common / nr if nr else 1.0), (common / no if no else 1.0), nr, no


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('bench')
    ap.add_argument('pdfs', nargs='+')
    ap.add_argument('--formats', default='text,word,powerpoint,html')
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix='rtl_words.')
    profile = os.path.join(work, 'lo-profile')
    worst = 1.0
    try:
        for pdf in a.pdfs:
            name = os.path.splitext(os.path.basename(pdf))[0]
            ref = words(subprocess.run(['pdftotext', '-layout', pdf, '-'], capture_output=True).stdout.decode('utf-8', 'replace'))
            page = os.path.splitext(pdf)[0] + '.html'
            source = words(read_source(page)) if os.path.exists(page) else None
            for fmt in a.formats.split(','):
                ext = {'text': '.txt', 'word': '.doc', 'powerpoint': '.pptx', 'html': ''}[fmt]
                dest = os.path.join(work, name + '-' + fmt + ext)
                subprocess.run([a.bench, fmt, pdf, dest], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
                if fmt == 'text':
                    got = decode(open(dest, 'rb').read()) if os.path.exists(dest) else ''
                elif fmt == 'word':
                    got = read_word(dest, work, profile) if os.path.exists(dest) else ''
                elif fmt == 'powerpoint':
                    got = read_pptx(dest) if os.path.exists(dest) else ''
                else:
                    got = read_html(dest + '_html')
                r, p, nr, no = score(words(got), ref)
                worst = min(worst, r, p)
                line = f'{name:40s} {fmt:10s} recall {r:.4f} precision {p:.4f} ref_words {nr} our_words {no}'
                if source is not None:
                    r, p, _, _ = score(words(got), source)
                    line += f' source {r:.4f}/{p:.4f}'
                print(line)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f'lowest {worst:.4f}')


if __name__ == '__main__':
    main()
