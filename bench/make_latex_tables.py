#!/usr/bin/env python3
"""Writes a seeded set of pdflatex documents holding tables, with their truth.

make_latex_tables.py OUTDIR [--seed N] [--count N]

Each document holds prose and one to three tables of one style: plain grid,
hline, booktabs, colortbl shading, longtable over pages, threeparttable with
notes, rows grouped under labels alone on their row, and statistical tables
whose header of several lines is ruled off from a long body (the rule under
the header drawn under each column or sub-column head). OUTDIR/truth.json
holds the tables of each file as table_score.py reads them: the cells by row,
a header of several lines one row (its lines joined by spaces), a group label
a row of its own, an empty cell "".
"""
import json
import os
import random
import subprocess
import sys

WORDS = ("account area average balance board budget cases change county court data district estimate "
         "figure group growth harbour health income index labour level market measure number office "
         "output period person place price rate record region report return revenue sample school "
         "sector service share source stock survey total trade trend unit value volume year").split()
PLACES = ["North coast", "Upper valley", "Harbour", "Lake district", "Old town", "Plains", "River mouth",
          "East hills", "West bank", "Midlands", "Forest", "Islands", "Capital", "Border", "Moor"]
ORGANS = ["Body weight (g)", "Liver (g)", "Kidneys (g)", "Heart (g)", "Brain (g)", "Spleen (g)", "Lungs (g)",
          "Adrenals (mg)", "Thymus (mg)"]
STYLES = ["grid", "hline", "booktabs", "colortbl", "longtable", "threeparttable", "grouped", "statistical"]


def prose(rng, sentences):
    out = []
    for _ in range(sentences):
        n = rng.randint(8, 18)
        w = [rng.choice(WORDS) for _ in range(n)]
        out.append(" ".join(w).capitalize() + ".")
    return " ".join(out)


def figure(rng, kind):
    if kind == "int":
        v = rng.randint(0, 99999)
        return "{:,}".format(v)
    if kind == "dec":
        return "%.1f" % rng.uniform(0, 999)
    return "%.2f" % rng.uniform(0, 9)


def esc(s):
    return s.replace("&", "\\&").replace("%", "\\%").replace("#", "\\#")


def stacked(lines, align="r"):
    """A header cell of several lines (one logical cell)."""
    if len(lines) == 1:
        return esc(lines[0])
    return "\\begin{tabular}[b]{@{}%s@{}}%s\\end{tabular}" % (align, "\\\\".join(esc(l) for l in lines))


def head_lines(rng, n_lines):
    words = [rng.choice(WORDS) for _ in range(rng.randint(1, n_lines))]
    words[0] = words[0].capitalize()
    return words


def body_rows(rng, n_rows, n_cols, empty_share):
    kind = rng.choice(["int", "dec", "small"])
    rows = []
    labels = rng.sample(PLACES, min(len(PLACES), n_rows)) if n_rows <= len(PLACES) else None
    for r in range(n_rows):
        label = labels[r] if labels else "%s %d" % (rng.choice(PLACES), r + 1)
        row = [label]
        for _ in range(n_cols - 1):
            row.append("" if rng.random() < empty_share else figure(rng, kind))
        if all(not c for c in row[1:]):
            row[1] = figure(rng, kind)
        rows.append(row)
    return rows


def tex_row(row):
    return " & ".join(esc(c) for c in row) + " \\\\"


def make_table(rng, style, index):
    """Returns (latex, truth table, float?)."""
    n_cols = rng.randint(3, 7)
    truth_rows = []
    cap = "\\caption{%s}" % esc(prose(rng, 1)[:60].rstrip("."))
    colspec_plain = "l" + "r" * (n_cols - 1)
    if style in ("grid", "hline", "booktabs", "colortbl", "threeparttable"):
        n_rows = rng.randint(4, 12)
        head = [rng.choice(["Region", "Area", "Item", "Group"])] + [
            " ".join(head_lines(rng, 1)) for _ in range(n_cols - 1)]
        rows = body_rows(rng, n_rows, n_cols, 0.0 if style == "grid" else 0.08)
        truth_rows = [head] + rows
        lines = []
        if style == "grid":
            colspec = "|" + "|".join(colspec_plain) + "|"
            lines.append("\\hline")
            lines.append(tex_row(head) + " \\hline")
            for r in rows:
                lines.append(tex_row(r) + " \\hline")
        elif style == "hline":
            colspec = colspec_plain
            lines.append("\\hline")
            lines.append(tex_row(head) + " \\hline")
            for r in rows:
                lines.append(tex_row(r))
            lines.append("\\hline")
        elif style == "colortbl":
            colspec = colspec_plain
            lines.append("\\rowcolor[gray]{0.8}" + tex_row(head))
            for k, r in enumerate(rows):
                lines.append(("\\rowcolor[gray]{0.93}" if k % 2 else "") + tex_row(r))
            if rng.random() < 0.5:
                lines.insert(0, "\\toprule")
                lines.append("\\bottomrule")
        else:
            colspec = colspec_plain
            lines += ["\\toprule", tex_row(head), "\\midrule"] + [tex_row(r) for r in rows] + ["\\bottomrule"]
        tab = "\\begin{tabular}{%s}\n%s\n\\end{tabular}" % (colspec, "\n".join(lines))
        if style == "threeparttable":
            notes = "\\begin{tablenotes}\\footnotesize\n\\item[a] %s\n\\item[b] %s\n\\end{tablenotes}" % (
                esc(prose(rng, 1)), esc(prose(rng, 1)))
            tab = "\\begin{threeparttable}\n%s\n%s\n\\end{threeparttable}" % (tab, notes)
        latex = "\\begin{table}[h]\\centering\n%s\n%s\n\\end{table}" % (cap, tab)
        return latex, {"form": style, "ruled": style == "grid", "cells": truth_rows}
    if style == "longtable":
        n_rows = rng.randint(45, 80)
        head = ["Place"] + [" ".join(head_lines(rng, 1)) for _ in range(n_cols - 1)]
        rows = body_rows(rng, n_rows, n_cols, 0.05)
        lines = ["\\begin{longtable}{%s}" % colspec_plain, cap + " \\\\", "\\toprule", tex_row(head), "\\midrule",
                 "\\endfirsthead", "\\toprule", tex_row(head), "\\midrule", "\\endhead", "\\bottomrule", "\\endfoot"]
        lines += [tex_row(r) for r in rows]
        lines.append("\\end{longtable}")
        return "\n".join(lines), {"form": style, "ruled": False, "cells": [head] + rows}
    if style == "grouped":
        # A header of several lines over sub-column heads ruled in pieces;
        # groups under a label alone on their row, a space between groups.
        n_cols = rng.randint(5, 8)
        n_lines = rng.randint(3, 6)
        heads = [head_lines(rng, n_lines - 1) for _ in range(n_cols - 1)]
        label_head = ["Sex and", "organ"]
        head_truth = [" ".join(label_head)] + [" ".join(h) for h in heads]
        spanning = "Dose group (mg/kg per day)"
        lines = ["\\toprule",
                 " & \\multicolumn{%d}{c}{%s} \\\\" % (n_cols - 1, spanning),
                 "\\cmidrule(lr){2-%d}" % n_cols,
                 " & ".join([stacked(label_head, "l")] + [stacked(h) for h in heads]) + " \\\\"]
        lines.append(" ".join("\\cmidrule(lr){%d-%d}" % (c, c) for c in range(1, n_cols + 1)))
        # The truth takes the header band as one row: its sub-column heads
        # (the spanning head over them is left out).
        truth_rows = [head_truth]
        groups = ["Male", "Female"] + (["Recovery"] if rng.random() < 0.3 else [])
        organs = rng.sample(ORGANS, rng.randint(4, 8))
        for g, group in enumerate(groups):
            if g:
                lines.append("\\addlinespace[1em]")
            lines.append("\\multicolumn{1}{@{}l}{%s} \\\\" % group)
            truth_rows.append([group] + [""] * (n_cols - 1))
            for organ in organs:
                row = ["\\quad " + organ] + ["" if rng.random() < 0.1 else figure(rng, "dec") for _ in range(n_cols - 1)]
                lines.append(" & ".join(row[:1] + [esc(c) for c in row[1:]]) + " \\\\")
                truth_rows.append([organ] + row[1:])
        lines.append("\\bottomrule")
        tab = "\\begin{tabular}{@{}%s@{}}\n%s\n\\end{tabular}" % (colspec_plain[:1] + "r" * (n_cols - 1),
                                                                   "\n".join(lines))
        notes = "\\par\\footnotesize\\raggedright $^a$ %s\\par $^b$ %s" % (esc(prose(rng, 1)), esc(prose(rng, 1)))
        latex = "\\begin{table}[h]\\centering\n%s\n%s\n%s\n\\end{table}" % (cap, tab, notes)
        return latex, {"form": style, "ruled": False, "cells": truth_rows}
    # statistical: three rules, a header of 3-5 lines in small type, the rule
    # under it drawn under each column head, a long body, empty cells.
    n_cols = rng.randint(4, 7)
    colspec_plain = "l" + "r" * (n_cols - 1)
    n_lines = rng.randint(3, 5)
    heads = [head_lines(rng, n_lines) for _ in range(n_cols - 1)]
    heads[rng.randrange(n_cols - 1)] = head_lines(rng, n_lines)[:1] + ["(1,000)"]
    head_truth = ["Area"] + [" ".join(h) for h in heads]
    n_rows = rng.randint(30, 42)
    rows = body_rows(rng, n_rows, n_cols, 0.1)
    lines = ["\\specialrule{1.5pt}{0pt}{2pt}",
             " & ".join([stacked(["Area"], "l")] + [stacked(h) for h in heads]) + " \\\\",
             " ".join("\\cmidrule{%d-%d}" % (c, c) for c in range(1, n_cols + 1))]
    lines += [tex_row(r) for r in rows]
    lines.append("\\specialrule{1.5pt}{2pt}{0pt}")
    tab = "{\\scriptsize\\setlength{\\tabcolsep}{4pt}\\begin{tabular}{@{}%s@{}}\n%s\n\\end{tabular}}" % (
        colspec_plain, "\n".join(lines))
    latex = "\\begin{table}[p]\\centering\n%s\n%s\n\\par\\scriptsize Source: %s\n\\end{table}" % (
        cap, tab, esc(prose(rng, 1)))
    return latex, {"form": style, "ruled": False, "cells": [head_truth] + rows}


PREAMBLE = r"""\documentclass[10pt]{article}
\usepackage[margin=2.2cm]{geometry}
\usepackage{booktabs,longtable,threeparttable,array}
\usepackage[table]{xcolor}
\pagestyle{plain}
\begin{document}
"""


def main():
    args = sys.argv[1:]
    seed, count = 41, 24
    if "--seed" in args:
        i = args.index("--seed"); seed = int(args[i + 1]); del args[i:i + 2]
    if "--count" in args:
        i = args.index("--count"); count = int(args[i + 1]); del args[i:i + 2]
    out = args[0]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(seed)
    truth = {}
    for n in range(count):
        style = STYLES[n % len(STYLES)]
        name = "%s_%02d" % (style, n)
        body = [PREAMBLE, "\\section*{%s}" % esc(prose(rng, 1)[:50].rstrip(".")), esc(prose(rng, 6)), ""]
        tables = []
        for k in range(1 if style in ("longtable", "statistical") else rng.randint(1, 3)):
            latex, t = make_table(rng, style, k)
            tables.append(t)
            body += [latex, "", esc(prose(rng, rng.randint(3, 8))), ""]
        body.append("\\end{document}\n")
        tex = os.path.join(out, name + ".tex")
        with open(tex, "w") as f:
            f.write("\n".join(body))
        for _ in range(2):  # longtable needs a second run
            r = subprocess.run(["pdflatex", "-interaction=nonstopmode", "-halt-on-error", name + ".tex"], cwd=out,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if r.returncode != 0:
            sys.stderr.write("%s failed:\n%s\n" % (name, r.stdout.decode("utf-8", "replace")[-2000:]))
            continue
        for ext in (".aux", ".log"):
            try:
                os.remove(os.path.join(out, name + ext))
            except OSError:
                pass
        truth[name + ".pdf"] = {"kind": style, "tables": tables}
    with open(os.path.join(out, "truth.json"), "w") as f:
        json.dump(truth, f, indent=1)
    print("%d files, %d tables in %s" % (len(truth), sum(len(t["tables"]) for t in truth.values()), out))


if __name__ == "__main__":
    main()
