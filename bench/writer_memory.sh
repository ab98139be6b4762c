#!/bin/sh
# Peak memory of every page-writing format on 15, 120 and 1,200 pages: copies of a 15-page
# corpus file with text, pictures and tables, joined with pdfunite. Each writer takes the pages
# as they are read and releases them, so its peak memory grows less than 20 kB a page from 15
# to 1,200 pages and stays within twice Word's.
# Usage: bench/writer_memory.sh [release build folder]
# Build first: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORBEL_BUILD_APP=OFF
#              cmake --build build-bench --target bench_convert
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
convert=$build/bench/bench_convert
source_pdf=$here/../shared/corpus/realworld/federal-register-2020-17221.pdf
[ -x "$convert" ] || { echo "missing $convert: build bench_convert in a Release build" >&2; exit 1; }
command -v pdfunite >/dev/null || { echo "pdfunite is not installed (poppler-utils)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_pdf" "$work/p15.pdf"
chmod u+w "$work/p15.pdf"
# copies COUNT OUT: COUNT copies of the 15-page file in one PDF.
copies() {
  n=$1 out=$2 args=""
  i=0
  while [ "$i" -lt "$n" ]; do args="$args $work/p15.pdf"; i=$((i + 1)); done
  # shellcheck disable=SC2086
  pdfunite $args "$out" 2>/dev/null
}
copies 8 "$work/p120.pdf"
copies 80 "$work/p1200.pdf"

# Peak resident memory of a command, in kB; the command must succeed.
peak() {
  /usr/bin/time -v "$@" 2>"$work/time.txt" >/dev/null || { echo "failed: $*" >&2; exit 1; }
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt"
}

printf 'file: %s, as 15, 120 and 1,200 pages\n' "$(basename "$source_pdf")"
printf '%-18s %10s %10s %10s %12s %8s\n' format "15 p kB" "120 p kB" "1200 p kB" "kB a page" target
word_1200=""
missed=0
for entry in "word:1:doc:" "html:4:html:" "excel-table:2:xlsx:--excel table" \
            "excel-page:2:xlsx:--excel page" "powerpoint:3:pptx:"; do
  name=${entry%%:*}
  rest=${entry#*:}
  format=${rest%%:*}
  rest=${rest#*:}
  ext=${rest%%:*}
  options=${rest#*:}
  figures=""
  for pages in 15 120 1200; do
    rm -rf "$work/out"
    mkdir "$work/out"
    # shellcheck disable=SC2086
    kb=$(peak "$convert" "$format" "$work/p$pages.pdf" "$work/out/out.$ext" $options)
    figures="$figures $kb"
  done
  # shellcheck disable=SC2086
  set -- $figures
  growth=$(awk -v a="$1" -v b="$3" 'BEGIN { printf "%.1f", (b - a) / (1200 - 15) }')
  if [ "$name" = word ]; then
    word_1200=$3
    verdict="(reference)"
  else
    verdict=$(awk -v g="$growth" -v m="$3" -v w="$word_1200" \
      'BEGIN { print (g < 20 && m <= 2 * w) ? "met" : "MISSED" }')
  fi
  printf '%-18s %10s %10s %10s %12s %8s\n' "$name" "$1" "$2" "$3" "$growth" "$verdict"
  [ "$verdict" != MISSED ] || missed=$((missed + 1))
done
printf 'target: less than 20 kB a page from 15 to 1,200 pages, and at most twice Word at 1,200 pages\n'
if [ "$missed" -gt 0 ]; then
  echo "$missed format(s) MISSED"
  exit 1
fi
