#!/bin/sh
# The formats that run the graphics pass, side by side with their yardsticks in one run:
#  - Word conversion of a 15-page, three-column file against our own plain-text conversion
#    of it (target: at most 3 times);
#  - the HTML site of a 117-page file against pdftohtml (target: at most 3 times);
#  - JPEG page images of the 117-page file at 72 dpi against pdftoppm -jpeg -r 72
#    (target: at most 1.1 times);
#  - peak memory of the Word conversion of the 117-page file against the 15-page file
#    (target: at most 1.5 times);
#  - Word conversion of a one-page file whose 2 x 2 image has a 34862 x 4332 one-bit soft
#    mask drawn small inside a scaled form (bench/soft_mask_page.py; target: under a second).
# Times are the best of the runs: the machine may be busy with other work.
# Usage: bench/graphics_pass.sh [release build folder] [runs]
# Build first: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORBEL_BUILD_APP=OFF
#              cmake --build build-bench --target bench_convert
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
runs=${2:-5}
convert=$build/bench/bench_convert
columns_pdf=$here/../shared/corpus/realworld/federal-register-2020-17221.pdf
large_pdf=$here/../shared/corpus/sample-files/009-pdflatex-geotopo/GeoTopo-komprimiert.pdf
[ -x "$convert" ] || { echo "missing $convert: build bench_convert in a Release build" >&2; exit 1; }
for tool in pdftohtml pdftoppm; do
  command -v $tool >/dev/null || { echo "$tool is not installed (poppler-utils)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$columns_pdf" "$work/columns.pdf"
cp "$large_pdf" "$work/large.pdf"
chmod u+w "$work"/*.pdf
/usr/bin/python3 "$here/bench/soft_mask_page.py" "$work/mask.pdf"

now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -n 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
. "$here/bench/verdicts.sh"
# Seconds one command takes; its output folder is emptied first.
timed() {
  out=$1
  shift
  rm -rf "$out"
  mkdir -p "$out"
  start=$(now)
  "$@" >/dev/null 2>&1
  awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.4f", b - a }'
}
# Peak resident memory of a command, in kB.
peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'; }

word="" text="" html="" pdftohtml="" images="" pdftoppm="" mask=""
i=0
# The first round warms the file cache and is not counted.
while [ "$i" -le "$runs" ]; do
  w=$(timed "$work/word" "$convert" 1 "$work/columns.pdf" "$work/word/out.doc")
  t=$(timed "$work/text" "$convert" 0 "$work/columns.pdf" "$work/text/out.txt")
  h=$(timed "$work/html" "$convert" 4 "$work/large.pdf" "$work/html/site.html")
  p=$(timed "$work/pdftohtml" pdftohtml "$work/large.pdf" "$work/pdftohtml/site")
  m=$(timed "$work/images" "$convert" 5 "$work/large.pdf" "$work/images/page.jpg" --dpi 72 --image jpeg)
  r=$(timed "$work/pdftoppm" pdftoppm -jpeg -r 72 "$work/large.pdf" "$work/pdftoppm/page")
  k=$(timed "$work/mask" "$convert" 1 "$work/mask.pdf" "$work/mask/out.doc")
  if [ "$i" -gt 0 ]; then
    word="$word $w" text="$text $t" html="$html $h" pdftohtml="$pdftohtml $p" images="$images $m" pdftoppm="$pdftoppm $r"
    mask="$mask $k"
  fi
  i=$((i + 1))
done
[ -s "$work/word/out.doc" ] && [ -s "$work/text/out.txt" ] || { echo "a conversion wrote nothing" >&2; exit 1; }
[ "$(ls "$work/images/page_image" | wc -l)" -eq "$(ls "$work/pdftoppm" | wc -l)" ] ||
  { echo "page images: not one image per page" >&2; exit 1; }

report() {  # label, ours, theirs, name of theirs, target
  r=$(ratio "$2" "$3")
  printf '%-34s %8.3f s  %-22s %8.3f s  ratio %6.3f (target <= %s): %s\n' "$1" "$2" "$4" "$3" "$r" "$5" "$(verdict "$r" "$5")"
}
printf 'best of %d runs\n' "$runs"
report "word, federal-register (15 p.)" "$(best $word)" "$(best $text)" "our plain text" 3
report "html, GeoTopo (117 p.)" "$(best $html)" "$(best $pdftohtml)" "pdftohtml" 3
report "jpeg 72 dpi, GeoTopo (117 p.)" "$(best $images)" "$(best $pdftoppm)" "pdftoppm -jpeg -r 72" 1.1
k=$(best $mask)
printf '%-34s %8.3f s  (target < 1 s): %s\n' "word, huge soft mask (1 p.)" "$k" "$(verdict "$k" 0.999)"

rm -rf "$work/word" && mkdir -p "$work/word"
large_kb=$(peak "$convert" 1 "$work/large.pdf" "$work/word/large.doc")
small_kb=$(peak "$convert" 1 "$work/columns.pdf" "$work/word/columns.doc")
memory=$(ratio "$large_kb" "$small_kb")
printf 'word peak memory: %s kB on GeoTopo (117 p.), %s kB on federal-register (15 p.)\n' "$large_kb" "$small_kb"
printf 'memory ratio %6.3f (target <= 1.5): %s\n' "$memory" "$(verdict "$memory" 1.5)"

end_with_verdicts
