#!/bin/sh
# Plain-text conversion of a 117-page PDF: bench_convert (the conversion driver) timed against
# pdftotext -layout on the same file (target: at most 1.1 times its time), and the peak memory
# of the conversion on it against a one-page file (target: within twice).
# Usage: bench/text_vs_pdftotext.sh [release build folder] [runs]
# Build first: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORBEL_BUILD_APP=OFF
#              cmake --build build-bench --target bench_convert
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
runs=${2:-5}
convert=$build/bench/bench_convert
corpus=$here/../shared/corpus/sample-files
large_pdf=$corpus/009-pdflatex-geotopo/GeoTopo-komprimiert.pdf
small_pdf=$corpus/001-trivial/minimal-document.pdf
[ -x "$convert" ] || { echo "missing $convert: build bench_convert in a Release build" >&2; exit 1; }
command -v pdftotext >/dev/null || { echo "pdftotext is not installed" >&2; exit 1; }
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
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t) ? "met" : "MISSED" }'; }

# Warm the file cache.
"$convert" 0 "$work/large.pdf" "$work/ours.txt" 2>/dev/null
pdftotext -layout "$work/large.pdf" "$work/theirs.txt"

ours=""
theirs=""
i=0
while [ "$i" -lt "$runs" ]; do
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
