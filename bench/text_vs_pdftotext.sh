#!/bin/sh
# Plain-text conversion of a 117-page PDF: bench_convert (the conversion driver) timed against
# pdftotext -layout on the same file (target: at most 1.1 times its time), and the peak memory
# of the conversion on it against a one-page file (target: within twice). Then, timed in
# interleaved rounds (medians):
#  - short PDFs with pictures (corpus files, and the outside files listed below when their
#    folder is there) against pdftotext -layout, the whole set per round (target: at most 1.0);
#  - the 117-page file against mutool draw -F txt (target: at most 1.0).
# Usage: bench/text_vs_pdftotext.sh [release build folder] [runs] [outside folder]
# Build first: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORBEL_BUILD_APP=OFF
#              cmake --build build-bench --target bench_convert
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
runs=${2:-5}
outside=${3:-/work/outside}
convert=$build/bench/bench_convert
corpus=$here/../shared/corpus/sample-files
large_pdf=$corpus/009-pdflatex-geotopo/GeoTopo-komprimiert.pdf
small_pdf=$corpus/001-trivial/minimal-document.pdf
[ -x "$convert" ] || { echo "missing $convert: build bench_convert in a Release build" >&2; exit 1; }
command -v pdftotext >/dev/null || { echo "pdftotext is not installed" >&2; exit 1; }
command -v mutool >/dev/null || { echo "mutool is not installed (mupdf-tools)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$large_pdf" "$work/large.pdf"
cp "$small_pdf" "$work/small.pdf"
chmod u+w "$work"/*.pdf

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.4f", b - a }'; }
best() { printf '%s\n' "$@" | sort -g | head -n 1; }
# Peak resident memory of a command, in kB.
peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'; }
. "$here/bench/verdicts.sh"

# The converter never replaces a file: each run's output is removed before the next.
# Warm the file cache.
"$convert" 0 "$work/large.pdf" "$work/ours.txt" 2>/dev/null
pdftotext -layout "$work/large.pdf" "$work/theirs.txt"

ours=""
theirs=""
i=0
while [ "$i" -lt "$runs" ]; do
  rm -f "$work/ours.txt"
  start=$(now)
  "$convert" 0 "$work/large.pdf" "$work/ours.txt" 2>/dev/null
  ours="$ours $(elapsed "$start")"
  start=$(now)
  pdftotext -layout "$work/large.pdf" "$work/theirs.txt"
  theirs="$theirs $(elapsed "$start")"
  i=$((i + 1))
done
o=$(best $ours)
t=$(best $theirs)
ratio=$(awk -v a="$o" -v b="$t" 'BEGIN { printf "%.3f", a / b }')

rm -f "$work/ours.txt"
large_kb=$(peak "$convert" 0 "$work/large.pdf" "$work/ours.txt")
small_kb=$(peak "$convert" 0 "$work/small.pdf" "$work/small.txt")
pdftotext_kb=$(peak pdftotext -layout "$work/large.pdf" "$work/theirs.txt")
memory=$(awk -v a="$large_kb" -v b="$small_kb" 'BEGIN { printf "%.3f", a / b }')

printf 'file: %s (117 pages), best of %d runs\n' "$(basename "$large_pdf")" "$runs"
printf 'quorbel text     %8.3f s\n' "$o"
printf 'pdftotext -layout%8.3f s\n' "$t"
printf 'time ratio       %8.3f  (target <= 1.1): %s\n' "$ratio" "$(verdict "$ratio" 1.1)"
printf 'peak memory: %s kB on 117 pages, %s kB on one page (%s); pdftotext %s kB\n' \
  "$large_kb" "$small_kb" "$(basename "$small_pdf")" "$pdftotext_kb"
printf 'memory ratio     %8.3f  (target <= 2): %s\n' "$memory" "$(verdict "$memory" 2)"

# Short files with pictures: JPEG, JPEG 2000, fax, LZW, inline and CMYK images.
pictures="realworld/issue-71-duplicate-chars.pdf realworld/2023-06-20-PV.pdf realworld/pdffill-demo.pdf
sample-files/003-pdflatex-image/pdflatex-image.pdf sample-files/007-imagemagick-images/imagemagick-images.pdf
sample-files/007-imagemagick-images/imagemagick-CCITTFaxDecode.pdf sample-files/007-imagemagick-images/imagemagick-lzw.pdf
sample-files/008-reportlab-inline-image/inline-image.pdf sample-files/011-google-doc-document/google-doc-document.pdf
sample-files/018-base64-image/base64image.pdf sample-files/019-grayscale-image/grayscale-image.pdf
sample-files/023-cmyk-image/cmyk-image.pdf"
outside_pictures="wimg/jpx-report.pdf x/usr/share/doc/texlive-doc/latex/afparticle/afpsample.pdf
x/usr/share/doc/texlive-doc/latex/hagenberg-thesis/examples/HgbArticle/main.pdf
x/usr/share/doc/texlive-doc/latex/mlacls/mla-example.pdf x/usr/share/doc/texlive-doc/latex/sageep/sample.pdf
x/usr/share/doc/texlive-doc/latex/spie/article.pdf x/usr/share/doc/texlive-doc/latex/prtec/PRTEC19-template.pdf
x/usr/share/doc/texlive-doc/latex/cmpj/template.pdf x/usr/share/doc/texlive-doc/latex/jacow/JACoW_LaTeX_A4.pdf"
mkdir -p "$work/pictures"
n=0
for f in $pictures; do n=$((n + 1)); cp "$here/../shared/corpus/$f" "$work/pictures/$n.pdf"; done
for f in $outside_pictures; do
  [ -f "$outside/$f" ] || continue
  n=$((n + 1))
  cp "$outside/$f" "$work/pictures/$n.pdf"
done
chmod u+w "$work/pictures"/*.pdf
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Seconds one command takes over every file of the set.
over_set() {
  start=$(now)
  for f in "$work/pictures"/*.pdf; do rm -f "$work/set.txt"; "$@" "$f" "$work/set.txt" >/dev/null 2>&1; done
  elapsed "$start"
}
ours_set="" theirs_set="" ours_book="" mutool_book=""
i=0
while [ "$i" -le "$runs" ]; do  # the first round warms the file cache and is not counted
  a=$(over_set "$convert" 0)
  b=$(over_set pdftotext -layout)
  rm -f "$work/ours.txt"
  start=$(now); "$convert" 0 "$work/large.pdf" "$work/ours.txt" 2>/dev/null; c=$(elapsed "$start")
  start=$(now); mutool draw -q -F txt -o "$work/mutool.txt" "$work/large.pdf" 2>/dev/null; d=$(elapsed "$start")
  if [ "$i" -gt 0 ]; then
    ours_set="$ours_set $a" theirs_set="$theirs_set $b" ours_book="$ours_book $c" mutool_book="$mutool_book $d"
  fi
  i=$((i + 1))
done
o=$(median $ours_set); t=$(median $theirs_set)
ratio=$(awk -v a="$o" -v b="$t" 'BEGIN { printf "%.3f", a / b }')
printf 'short files with pictures (%d files), median of %d interleaved rounds\n' "$n" "$runs"
printf 'quorbel text     %8.3f s\n' "$o"
printf 'pdftotext -layout%8.3f s\n' "$t"
printf 'time ratio       %8.3f  (target <= 1.0): %s\n' "$ratio" "$(verdict "$ratio" 1.0)"
o=$(median $ours_book); t=$(median $mutool_book)
ratio=$(awk -v a="$o" -v b="$t" 'BEGIN { printf "%.3f", a / b }')
printf 'file: %s (117 pages), median of %d interleaved rounds\n' "$(basename "$large_pdf")" "$runs"
printf 'quorbel text     %8.3f s\n' "$o"
printf 'mutool draw -F txt%7.3f s\n' "$t"
printf 'time ratio       %8.3f  (target <= 1.0): %s\n' "$ratio" "$(verdict "$ratio" 1.0)"

end_with_verdicts
