#!/bin/sh
# How conversions treat their output files, on real file systems (run as root: it mounts tmpfs).
#  1. A 256 KB tmpfs as the output folder: text, Word, PowerPoint, HTML and page images of a 117-page
#     file each exit 1 with a reason, and leave nothing in the folder. Its workbooks are smaller than
#     that: each is first written into a roomy folder to learn its size, then Excel runs with the file
#     system filled by an earlier file up to less room than the workbook needs (whole memory pages,
#     about half of it), and the earlier file must stay as it was.
#  2. The same tmpfs as the work folder ($XDG_DATA_HOME): Word, Excel, PowerPoint and HTML exit 1 with
#     a reason, and leave nothing in the output folder.
#  3. A conversion killed with SIGKILL after one second leaves the earlier file of its name
#     byte-identical, and nothing under an output name.
#  4. Two processes converting same-named files into one folder, eight times over: every output has a
#     name of its own and is whole (byte-identical to the file converted alone).
# Usage: bench/output_safety.sh [release build folder]
# Build first: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORBEL_BUILD_APP=OFF
#              cmake --build build-bench --target bench_convert
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
convert=$build/bench/bench_convert
corpus=$here/../shared/corpus
large_pdf=$corpus/sample-files/009-pdflatex-geotopo/GeoTopo-komprimiert.pdf
first_pdf=$corpus/realworld/federal-register-2020-17221.pdf
second_pdf=$corpus/realworld/scotus-transcript-p1.pdf
[ -x "$convert" ] || { echo "missing $convert: build bench_convert in a Release build" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "run as root: the small file systems are tmpfs mounts" >&2; exit 1; }

work=$(mktemp -d)
small=$work/small
mkdir "$small" "$work/data" "$work/out"
mount -t tmpfs -o size=256k tmpfs "$small" || { echo "could not mount tmpfs" >&2; exit 1; }
trap 'umount "$small"; rm -rf "$work"' EXIT
cp "$large_pdf" "$work/large.pdf"
chmod u+w "$work/large.pdf"
missed=0
verdict() {  # label, condition result (0 met)
  if [ "$2" -eq 0 ]; then printf '  %-44s met\n' "$1"; else printf '  %-44s MISSED\n' "$1"; missed=$((missed + 1)); fi
}
empty() { [ -z "$(ls -A "$1")" ]; }

# Runs one conversion; prints exit status, the reason and what was left besides an earlier file
# "earlier.bin", which must be unchanged. Args: label folder format output option env
full_run() {
  label=$1 folder=$2 format=$3 output=$4 option=$5
  shift 5
  env "$@" "$convert" "$format" "$work/large.pdf" "$output" --excel "$option" >"$work/log" 2>&1
  rc=$?
  reason=$(sed -n 's/^because //p' "$work/log")
  left=$(ls -A "$folder" | grep -vx earlier.bin | tr '\n' ' ')
  printf '  %-22s exit %d  left: [%s]  %s\n' "$label" "$rc" "$left" "$reason"
  [ "$rc" -eq 1 ] && [ -n "$reason" ] && [ -z "$left" ] &&
    { [ ! -e "$folder/earlier.bin" ] || cmp -s "$folder/earlier.bin" "$work/earlier.bin"; }
  verdict "$label" $?
  rm -rf "$folder"/* "$folder"/.[!.]* 2>/dev/null
}

echo "1. a 256 KB tmpfs as the output folder ($(basename "$large_pdf"), 117 pages)"
for item in "text 0 out.txt" "word 1 out.doc" "powerpoint 3 out.pptx" "html 4 out.html" "image 5 out.jpeg"; do
  set -- $item
  full_run "$1" "$small" "$2" "$small/$3" table XDG_DATA_HOME="$work/data"
done
page=$(getconf PAGESIZE)
for item in "excel-table 2 out.xlsx table" "excel-page 2 out.xlsx page"; do
  set -- $item
  # The workbook's size where it fits; the room left is whole pages below it.
  rm -rf "$work/roomy" && mkdir "$work/roomy"
  XDG_DATA_HOME="$work/data" "$convert" "$2" "$work/large.pdf" "$work/roomy/$3" --excel "$4" >/dev/null 2>&1
  need=$(stat -c %s "$work/roomy/$3" 2>/dev/null || echo 0)
  free=$(( (need + page - 1) / page / 2 * page ))
  [ "$need" -gt 0 ] && [ "$free" -lt "$need" ]
  verdict "$1 written where it fits ($need bytes)" $?
  head -c $((256 * 1024 - free)) /dev/urandom >"$work/earlier.bin"
  cp "$work/earlier.bin" "$small/earlier.bin"
  left_kb=$(df -k --output=avail "$small" | tail -n 1 | tr -d ' ')
  full_run "$1 ($left_kb KB free)" "$small" "$2" "$small/$3" "$4" XDG_DATA_HOME="$work/data"
done

echo "2. the same tmpfs as the work folder"
for item in "word 1 out.doc" "excel 2 out.xlsx" "powerpoint 3 out.pptx" "html 4 out.html"; do
  set -- $item
  full_run "$1" "$work/out" "$2" "$work/out/$3" table XDG_DATA_HOME="$small"
  rm -rf "$small"/* "$small"/.[!.]* 2>/dev/null
done

echo "3. killed with SIGKILL while it writes (after one second; plain text, done in less, after 0.2 s)"
mkdir -p "$work/kill"
for item in "text 0 large.txt 0.2" "word 1 large.doc 1" "html 4 large.html 1"; do
  set -- $item
  head -c 100000 /dev/urandom >"$work/earlier"
  cp "$work/earlier" "$work/kill/$3"
  XDG_DATA_HOME="$work/data" "$convert" "$2" "$work/large.pdf" "$work/kill/$3" >/dev/null 2>&1 &
  pid=$!
  sleep "$4"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # The earlier file, and at most the killed conversion's hidden work folder.
  visible=$(ls "$work/kill" | tr '\n' ' ')
  printf '  %-10s left: [%s] hidden: [%s]\n' "$1" "$visible" "$(ls -A "$work/kill" | grep '^\.' | tr '\n' ' ')"
  cmp -s "$work/earlier" "$work/kill/$3" && [ "$visible" = "$3 " ]
  verdict "$1: earlier file byte-identical" $?
  rm -rf "$work/kill"/* "$work/kill"/.[!.]*
done

echo "4. two processes, same-named files, one folder, eight rounds"
mkdir -p "$work/a" "$work/b"
cp "$first_pdf" "$work/a/report.pdf"
cp "$second_pdf" "$work/b/report.pdf"
chmod u+w "$work/a/report.pdf" "$work/b/report.pdf"
for item in "text 0 txt" "word 1 doc" "image 5 png"; do
  set -- $item
  kind=$1 format=$2 ext=$3
  race=$work/race-$kind
  mkdir -p "$race" "$work/ref-$kind/a" "$work/ref-$kind/b"
  for w in a b; do
    XDG_DATA_HOME="$work/data" "$convert" "$format" "$work/$w/report.pdf" "$work/ref-$kind/$w/report.$ext" \
      --image png >/dev/null 2>&1
  done
  round=0
  while [ "$round" -lt 8 ]; do
    XDG_DATA_HOME="$work/data" "$convert" "$format" "$work/a/report.pdf" "$race/report.$ext" --image png \
      >/dev/null 2>&1 &
    XDG_DATA_HOME="$work/data" "$convert" "$format" "$work/b/report.pdf" "$race/report.$ext" --image png \
      >/dev/null 2>&1 &
    wait
    round=$((round + 1))
  done
  count=0 whole=0 from_a=0 from_b=0
  for out in "$race"/*; do
    count=$((count + 1))
    if [ "$kind" = image ]; then ref=report_image; else ref=report.$ext; fi
    if diff -rq "$out" "$work/ref-$kind/a/$ref" >/dev/null 2>&1; then
      whole=$((whole + 1)) from_a=$((from_a + 1))
    elif diff -rq "$out" "$work/ref-$kind/b/$ref" >/dev/null 2>&1; then
      whole=$((whole + 1)) from_b=$((from_b + 1))
    fi
  done
  hidden=$(ls -A "$race" | grep -c '^\.')
  printf '  %-6s outputs %d, whole %d (%d of a, %d of b), work folders left %d\n' "$kind" "$count" "$whole" \
    "$from_a" "$from_b" "$hidden"
  [ "$count" -eq 16 ] && [ "$whole" -eq 16 ] && [ "$from_a" -eq 8 ] && [ "$hidden" -eq 0 ]
  verdict "$kind: 16 distinct whole outputs" $?
done

[ "$missed" -eq 0 ] && echo "all met" || { echo "$missed MISSED"; exit 1; }
