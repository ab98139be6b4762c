#!/usr/bin/env python3
"""Scores table detection (bench_tables --cells) on sets of PDFs with a truth.json
(as the generators of such sets write it: the truth tables of each file, cell texts by row).

table_score.py BENCH_TABLES LABEL SETDIR [SETDIR...] [--cache DIR] [--details FILE] [--list DIR...]

A set is a folder of PDFs with truth.json: {file: {"kind", "tables": [{"form", "ruled",
"cells": [[text, ...], ...]}]}}. Folders after --list have no truth: their detections are
only listed (for reading false tables by eye).

Per set:
  found      truth tables (per page) covered >= 50% by the words of one detection
  whole      truth tables (per page) with one detection of the truth's rows x columns
  precision  detections assigned to a truth table that has no other detection / all detections
             (a detection is assigned to the table holding >= 50% of its words; others are false)
  ruled F1   over fully ruled truth tables; hit = one detection with the truth's rows x columns;
             P = hits / detections assigned to fully ruled tables, R = hits / fully ruled tables
  adj F1     pairs of horizontally and vertically neighbouring non-empty cell texts,
             truth against detections, summed over the set (false tables count against P)
"""
import collections
import hashlib
import json
import os
import re
import subprocess
import sys


# Rows whose text is shorter than this (characters, spaces left out) are
# placed by their neighbours.
SHORT_ROW = 8


def norm(s):
    return re.sub(r"\s+", "", s).lower()


def tokens(s):
    return [t for t in re.split(r"\s+", s.lower()) if t]


def run_bench(bench, pdf, cache):
    key = hashlib.sha1((os.path.realpath(bench) + str(os.path.getmtime(bench)) + os.path.realpath(pdf) +
                        str(os.path.getmtime(pdf))).encode()).hexdigest()[:16]
    path = os.path.join(cache, key + ".jsonl")
    if not os.path.exists(path):
        r = subprocess.run([bench, pdf, "--cells"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=600)
        with open(path + ".tmp", "wb") as f:
            f.write(r.stdout)
        os.replace(path + ".tmp", path)
    out = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("{"):
                out.append(json.loads(line))
    return out


def page_texts(pdf):
    r = subprocess.run(["pdftotext", "-layout", pdf, "-"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return [norm(p) for p in r.stdout.decode("utf-8", "replace").split("\f")]


def split_by_page(table, pages):
    """Truth table -> [(page, cells)], rows placed by finding the row's text on a page."""
    cells = table["cells"]
    if len(pages) <= 2 and not pages[-1]:
        return [(1, cells)]
    head, rows = cells[0], cells[1:]
    # Rows of a short text ("Male", a group label) may be found anywhere: they
    # go with the row before them, or the first row after them placed.
    found_at = []
    start = 0
    for r in rows:
        key = norm("".join(r))
        found = None
        if len(key) >= SHORT_ROW:
            for p in range(start, len(pages)):
                if key in pages[p]:
                    found = p
                    break
        if found is not None:
            start = found
        found_at.append(found)
    following = None
    for i in range(len(found_at) - 1, -1, -1):
        if found_at[i] is None:
            found_at[i] = following
        following = found_at[i]
    by_page = collections.OrderedDict()
    last = None
    for r, found in zip(rows, found_at):
        if found is None or (last is not None and len(norm("".join(r))) < SHORT_ROW):
            found = last if last is not None else (found if found is not None else 0)
        last = found
        by_page.setdefault(found + 1, []).append(r)
    out = []
    for p, rs in by_page.items():
        # (a head of several lines is not one run of the page's text)
        has_head = all(norm(t) in pages[p - 1] for c in head for t in tokens(c))
        out.append((p, ([head] if has_head else []) + rs))
    return out


def grid_pairs(cells):
    pairs = collections.Counter()
    for r, row in enumerate(cells):
        for c, t in enumerate(row):
            if not norm(t):
                continue
            if c + 1 < len(row) and norm(row[c + 1]):
                pairs[("h", norm(t), norm(row[c + 1]))] += 1
            if r + 1 < len(cells) and c < len(cells[r + 1]) and norm(cells[r + 1][c]):
                pairs[("v", norm(t), norm(cells[r + 1][c]))] += 1
    return pairs


def detection_pairs(det):
    cover = {}
    blocks = det["blocks"]
    for i, (r, c, rs, cs, _) in enumerate(blocks):
        for rr in range(r, r + rs):
            for cc in range(c, c + cs):
                cover[(rr, cc)] = i
    pairs = collections.Counter()
    for i, (r, c, rs, cs, text) in enumerate(blocks):
        if not norm(text):
            continue
        for kind, pos in (("h", (r, c + cs)), ("v", (r + rs, c))):
            j = cover.get(pos)
            if j is not None and j != i and norm(blocks[j][4]):
                pairs[(kind, norm(text), norm(blocks[j][4]))] += 1
    return pairs


def det_tokens(det):
    out = []
    for b in det["blocks"]:
        out += tokens(b[4])
    return out


def score_set(bench, setdir, cache, details):
    truth = json.load(open(os.path.join(setdir, "truth.json")))
    s = collections.Counter()
    for name in sorted(truth):
        pdf = os.path.join(setdir, name)
        if not os.path.exists(pdf):
            continue
        dets = run_bench(bench, pdf, cache)
        pages = page_texts(pdf)
        tts = []  # (page, form, ruled, cells)
        for t in truth[name]["tables"]:
            for p, cells in split_by_page(t, pages):
                tts.append((p, t["form"], t["ruled"], cells))
        s["files"] += 1
        s["truth"] += len(tts)
        s["detections"] += len(dets)
        assigned = collections.defaultdict(list)
        for di, d in enumerate(dets):
            dt = collections.Counter(det_tokens(d))
            n = sum(dt.values())
            best, best_ov = None, 0
            for ti, (p, _, _, cells) in enumerate(tts):
                if p != d["page"]:
                    continue
                tt = collections.Counter(tok for row in cells for c in row for tok in tokens(c))
                ov = sum((dt & tt).values())
                if ov > best_ov:
                    best, best_ov = ti, ov
            if best is not None and n and best_ov >= 0.5 * n:
                assigned[best].append(di)
            else:
                details.append("%s\tFALSE\t%s p%d %dx%d: %s" % (os.path.basename(setdir), name, d["page"], d["rows"],
                                                             d["columns"], " | ".join(b[4] for b in d["blocks"][:8])[:160]))
        tpairs, dpairs = collections.Counter(), collections.Counter()
        for d in dets:
            dpairs += detection_pairs(d)
        for ti, (p, form, ruled, cells) in enumerate(tts):
            tpairs += grid_pairs(cells)
            tt = collections.Counter(tok for row in cells for c in row for tok in tokens(c))
            ds = assigned.get(ti, [])
            cover = max([sum((collections.Counter(det_tokens(dets[i])) & tt).values()) for i in ds] or [0])
            found = cover >= 0.5 * sum(tt.values())
            s["found"] += found
            s["found:" + form] += found
            s["truth:" + form] += 1
            if len(ds) == 1:
                s["correct"] += 1
            elif len(ds) > 1:
                details.append("%s\tSPLIT\t%s p%d %s %dx%d into %s" % (os.path.basename(setdir), name, p, form, len(cells),
                                                                       len(cells[0]), ", ".join("%dx%d" % (dets[i]["rows"], dets[i]["columns"]) for i in ds)))
            if not found:
                details.append("%s\tMISSED\t%s p%d %s %dx%d" % (os.path.basename(setdir), name, p, form, len(cells), len(cells[0])))
            whole = len(ds) == 1 and dets[ds[0]]["rows"] == len(cells) and dets[ds[0]]["columns"] == len(cells[0])
            s["whole"] += whole
            if found and not whole:
                details.append("%s\tPART\t%s p%d %s truth %dx%d found %s" % (
                    os.path.basename(setdir), name, p, form, len(cells), len(cells[0]),
                    ", ".join("%dx%d" % (dets[i]["rows"], dets[i]["columns"]) for i in ds)))
            if ruled:
                s["ruled"] += 1
                s["ruled_assigned"] += len(ds)
                hit = len(ds) == 1 and dets[ds[0]]["rows"] == len(cells) and dets[ds[0]]["columns"] == len(cells[0])
                s["ruled_hit"] += hit
                if found and not hit and len(ds) == 1:
                    details.append("%s\tSHAPE\t%s p%d %s truth %dx%d found %dx%d" % (
                        os.path.basename(setdir), name, p, form, len(cells), len(cells[0]), dets[ds[0]]["rows"], dets[ds[0]]["columns"]))
        s["pairs_truth"] += sum(tpairs.values())
        s["pairs_det"] += sum(dpairs.values())
        s["pairs_tp"] += sum((tpairs & dpairs).values())
    return s


def f1(p, r):
    return 2 * p * r / (p + r) if p + r else 0.0


def summary(label, setname, s):
    prec = s["correct"] / s["detections"] if s["detections"] else 1.0
    rp = s["ruled_hit"] / s["ruled_assigned"] if s["ruled_assigned"] else 0.0
    rr = s["ruled_hit"] / s["ruled"] if s["ruled"] else 0.0
    ap = s["pairs_tp"] / s["pairs_det"] if s["pairs_det"] else 0.0
    ar = s["pairs_tp"] / s["pairs_truth"] if s["pairs_truth"] else 0.0
    ruled = ("%d/%d %.3f" % (s["ruled_hit"], s["ruled"], f1(rp, rr))) if s["ruled"] else "-"
    adj = ("%.3f (P %.3f R %.3f)" % (f1(ap, ar), ap, ar)) if s["pairs_truth"] else ("%d pairs" % s["pairs_det"])
    forms = " ".join("%s %d/%d" % (k[6:], s["found:" + k[6:]], s[k]) for k in sorted(s) if k.startswith("truth:"))
    return "| %s | %s | %d | %d/%d | %d | %d | %.3f | %s | %s | %s |" % (
        label, setname, s["files"], s["found"], s["truth"], s["whole"], s["detections"], prec, ruled, adj, forms)


def main():
    args = sys.argv[1:]
    cache = "/tmp/tables-score-cache"
    details_path = None
    lists = []
    if "--cache" in args:
        i = args.index("--cache"); cache = args[i + 1]; del args[i:i + 2]
    if "--details" in args:
        i = args.index("--details"); details_path = args[i + 1]; del args[i:i + 2]
    if "--list" in args:
        i = args.index("--list"); lists = args[i + 1:]; del args[i:]
    bench, label, sets = args[0], args[1], args[2:]
    os.makedirs(cache, exist_ok=True)
    details = []
    print("| build | set | files | found | whole | detections | precision | fully ruled hits, F1 | whole-process adjacency F1 | found by form |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for sd in sets:
        print(summary(label, os.path.basename(sd.rstrip("/")), score_set(bench, sd, cache, details)), flush=True)
    for ld in lists:
        n = 0
        for root, _, files in os.walk(ld):
            for fn in sorted(files):
                if not fn.lower().endswith(".pdf"):
                    continue
                dets = run_bench(bench, os.path.join(root, fn), cache)
                n += len(dets)
                for d in dets:
                    details.append("%s\tLIST\t%s p%d %dx%d: %s" % (os.path.basename(ld.rstrip("/")), os.path.join(root, fn), d["page"], d["rows"],
                                                                  d["columns"], " | ".join(b[4] for b in d["blocks"][:8])[:160]))
        print("| %s | %s (no truth) | | | | %d | | | | |" % (label, os.path.basename(ld.rstrip("/")), n))
    if details_path:
        with open(details_path, "w") as f:
            f.write("\n".join(details) + "\n")


if __name__ == "__main__":
    main()
