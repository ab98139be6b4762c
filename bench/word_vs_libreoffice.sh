#!/bin/sh
# Word conversion of a 15-page, three-column PDF: bench_convert (the conversion driver) timed
# side by side with LibreOffice's own PDF import writing the same file as a Word document.
# Target: ours under a tenth of LibreOffice's time.
# Usage: bench/word_vs_libreoffice.sh [release build folder] [runs]
# Build first: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORBEL_BUILD_APP=OFF
#              cmake --build build-bench --target bench_convert
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
runs=${2:-3}
convert=$build/bench/bench_convert
source_pdf=$here/../shared/corpus/realworld/federal-register-2020-17221.pdf
[ -x "$convert" ] || { echo "missing $convert: build bench_convert in a Release build" >&2; exit 1; }
command -v soffice >/dev/null || { echo "soffice is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_pdf" "$work/in.pdf"
chmod u+w "$work/in.pdf"
profile="-env:UserInstallation=file://$work/profile"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.4f", b - a }'; }
# Best of the runs, in seconds.
best() { printf '%s\n' "$@" | sort -g | head -n 1; }

# LibreOffice builds its profile on the first start: leave that out of the timings.
soffice "$profile" --headless --infilter=writer_pdf_import --convert-to doc --outdir "$work/lo" "$work/in.pdf" >/dev/null 2>&1

ours=""
theirs=""
i=0
while [ "$i" -lt "$runs" ]; do
  rm -f "$work/ours.doc"  # the converter never replaces a file
  start=$(now)
  "$convert" 1 "$work/in.pdf" "$work/ours.doc" 2>/dev/null
  ours="$ours $(elapsed "$start")"
  start=$(now)
  soffice "$profile" --headless --infilter=writer_pdf_import --convert-to doc --outdir "$work/lo" "$work/in.pdf" >/dev/null 2>&1
  theirs="$theirs $(elapsed "$start")"
  i=$((i + 1))
done
[ -s "$work/ours.doc" ] && [ -s "$work/lo/in.doc" ] || { echo "a conversion wrote nothing" >&2; exit 1; }

o=$(best $ours)
t=$(best $theirs)
ratio=$(awk -v a="$o" -v b="$t" 'BEGIN { printf "%.4f", a / b }')
printf 'file: %s (15 pages), best of %d runs\n' "$(basename "$source_pdf")" "$runs"
printf 'quorbel     %8.3f s  (%d bytes)\n' "$o" "$(wc -c <"$work/ours.doc")"
printf 'libreoffice %8.3f s  (%d bytes)\n' "$t" "$(wc -c <"$work/lo/in.doc")"
verdict=$(awk -v r="$ratio" 'BEGIN { print (r < 0.1) ? "met" : "MISSED" }')
printf 'ratio       %8.4f  (target < 0.1): %s\n' "$ratio" "$verdict"
[ "$verdict" = met ] || exit 1
