#!/bin/sh
# Small pages that ask for much work (bench/small_pages.py), timed in interleaved rounds (medians):
#  - a page under a 0.7 pt tiling pattern of about 990,000 cells, and a page with a 7300 x 7600
#    image backed by 4 bytes: Word at most 3 times and plain text at most once the time of
#    pdftoppm -r 150 on the same page, and Word's peak memory at most 150 MB;
#  - a page drawing one form 40 times whose picture has a 34862 x 4332 one-bit soft mask: Word
#    at most 3 times our own plain text of the page;
#  - a page under a 0.05 pt tiling pattern (194 million cells): its PNG image at 72 and 150 dpi
#    in at most 30 s and 200 MB each;
#  - a page whose contents name a stream of 20,000 text shows 50 times, a million strings drawn
#    over each other (bench/content_budget.py): plain text and Word each in at most 30 s and
#    500 MB, with the page's text up to its budget;
#  - a page of one path of 100,000 (400,000; 1.6 million) segments stroked once: its PNG image at
#    72 and 150 dpi, and Word, each ending (with the image or the reason it has none) in at most
#    30 s and 500 MB;
#  - a page of one path of 166,667 curves 0.1 pt wide spread over the whole page, filled and
#    stroked, and a page of 33,333 such curves stroked alone: every format (text, Word, Excel,
#    PowerPoint, HTML, PNG image) ending (with its output or the reason it has none) in at most
#    30 s and 500 MB;
#  - pages stroking such curves with a line 100,000 pt wide: one path of 10,000 and one of
#    1,000 curves, a form of 5,000 drawn 200 times, and 1,000 curves under a dash array of
#    10,000 entries: every format (text, Word, Excel by table and by page, PowerPoint, HTML,
#    PNG image) ending in at most 30 s and 500 MB, with exit status 0 and its output or 1 and
#    the reason it has none, and, run again with Cancel pressed half a second in, ending at
#    most a second after the Cancel;
#  - pages stroking 100 such curves 100,000 pt wide under a matrix that draws the round pen as
#    a long thin ellipse (skewed, stretched one way, mirrored, nearly singular), and the skewed
#    one with a line 1e30 pt wide across the page after them: the same formats and targets;
#  - dashed pages: 20,000 lines under a dash array of 100,000 lengths and of 10,000, 2,000 lines
#    1 pt wide under one of 100,000, one line 2e7 pt long under 1 pt dashes, a curve under
#    [3 2] with a phase of about 8.3e33 and ten under a phase of 1e25: the same formats and
#    targets.
# Usage: bench/small_pages.sh [release build folder] [runs]
# Build first: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORBEL_BUILD_APP=OFF
#              cmake --build build-bench --target bench_convert
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
runs=${2:-5}
convert=$build/bench/bench_convert
[ -x "$convert" ] || { echo "missing $convert: build bench_convert in a Release build" >&2; exit 1; }
command -v pdftoppm >/dev/null || { echo "pdftoppm is not installed (poppler-utils)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for kind in pattern subpixel image masks; do /usr/bin/python3 "$here/bench/small_pages.py" $kind "$work/$kind.pdf"; done
for n in 100000 400000 1600000; do /usr/bin/python3 "$here/bench/small_pages.py" strokes "$work/strokes$n.pdf" $n; done

now() { date +%s.%N; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
. "$here/bench/verdicts.sh"
timed() {
  start=$(now)
  "$@" >/dev/null 2>&1 || true
  awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.4f", b - a }'
}
peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'; }

for kind in pattern image; do
  word="" text="" ppm=""
  i=0
  while [ "$i" -le "$runs" ]; do  # the first round warms the file cache and is not counted
    rm -f "$work/$kind.doc" "$work/$kind.txt"  # the converter never replaces a file
    w=$(timed "$convert" 1 "$work/$kind.pdf" "$work/$kind.doc")
    t=$(timed "$convert" 0 "$work/$kind.pdf" "$work/$kind.txt")
    p=$(timed pdftoppm -r 150 "$work/$kind.pdf" "$work/$kind-ppm")
    if [ "$i" -gt 0 ]; then word="$word $w" text="$text $t" ppm="$ppm $p"; fi
    i=$((i + 1))
  done
  w=$(median $word) t=$(median $text) p=$(median $ppm)
  rm -f "$work/$kind.doc"
  kb=$(peak "$convert" 1 "$work/$kind.pdf" "$work/$kind.doc")
  printf '%s page (%s bytes), median of %d rounds: word %.3f s, text %.3f s, pdftoppm -r 150 %.3f s\n' \
    "$kind" "$(wc -c < "$work/$kind.pdf")" "$runs" "$w" "$t" "$p"
  printf '  word / pdftoppm %6.3f (target <= 3): %s\n' "$(ratio "$w" "$p")" "$(verdict "$(ratio "$w" "$p")" 3)"
  printf '  text / pdftoppm %6.3f (target <= 1): %s\n' "$(ratio "$t" "$p")" "$(verdict "$(ratio "$t" "$p")" 1)"
  printf '  word peak memory %d kB (target <= 153600): %s\n' "$kb" "$(verdict "$kb" 153600)"
done

word="" text=""
i=0
while [ "$i" -le "$runs" ]; do
  rm -f "$work/masks.doc" "$work/masks.txt"
  w=$(timed "$convert" 1 "$work/masks.pdf" "$work/masks.doc")
  t=$(timed "$convert" 0 "$work/masks.pdf" "$work/masks.txt")
  if [ "$i" -gt 0 ]; then word="$word $w" text="$text $t"; fi
  i=$((i + 1))
done
w=$(median $word) t=$(median $text)
printf 'mask drawn 40 times, median of %d rounds: word %.3f s, our text %.3f s\n' "$runs" "$w" "$t"
printf '  word / text %6.3f (target <= 3): %s\n' "$(ratio "$w" "$t")" "$(verdict "$(ratio "$w" "$t")" 3)"

for dpi in 72 150; do
  rm -rf "$work/subpixel_image"
  start=$(now)
  kb=$(peak "$convert" 5 "$work/subpixel.pdf" "$work/subpixel.png" --dpi $dpi --image png)
  t=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')
  made=$(ls "$work/subpixel_image" 2>/dev/null | wc -l)
  printf 'sub-pixel pattern page image at %d dpi: %s s, %d kB, %d image(s)\n' "$dpi" "$t" "$kb" "$made"
  printf '  time (target <= 30 s): %s\n' "$(verdict "$t" 30)"
  printf '  peak memory (target <= 204800 kB): %s\n' "$(verdict "$kb" 204800)"
done

/usr/bin/python3 "$here/bench/content_budget.py" "$work/shows.pdf" 50 text
for kind in text:0 word:1; do
  name=${kind%:*} format=${kind#*:}
  out="$work/shows.$name"
  start=$(now)
  kb=$(peak "$convert" "$format" "$work/shows.pdf" "$out")
  t=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')
  printf 'a million strings drawn over each other (%s bytes), %s: %s s, %d kB\n' \
    "$(wc -c < "$work/shows.pdf")" "$name" "$t" "$kb"
  printf '  output written: %s\n' "$([ -s "$out" ] && echo met || { echo MISSED >>"$work/missed"; echo MISSED; })"
  printf '  time (target <= 30 s): %s\n' "$(verdict "$t" 30)"
  printf '  peak memory (target <= 512000 kB): %s\n' "$(verdict "$kb" 512000)"
done

# One run each: the time is what a user waits for the page, not a speed compared.
for n in 100000 400000 1600000; do
  for dpi in 72 150 word; do
    rm -rf "$work/strokes_image" "$work/strokes.doc"
    if [ $dpi = word ]; then set -- 1 "$work/strokes$n.pdf" "$work/strokes.doc"
    else set -- 5 "$work/strokes$n.pdf" "$work/strokes.png" --dpi $dpi --image png; fi
    start=$(now)
    /usr/bin/time -v -o "$work/time" "$convert" "$@" >"$work/said" 2>&1 || true
    t=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
    outcome=$(grep -v '^written' "$work/said" | tail -1)
    printf 'stroke of %d segments, %s: %s s, %d kB (%s)\n' "$n" "$([ $dpi = word ] && echo Word || echo "image at $dpi dpi")" \
      "$t" "$kb" "$outcome"
    printf '  time (target <= 30 s): %s\n' "$(verdict "$t" 30)"
    printf '  peak memory (target <= 512000 kB): %s\n' "$(verdict "$kb" 512000)"
  done
done

for page in B:166667 S:33333; do
  op=${page%:*} n=${page#*:}
  /usr/bin/python3 "$here/bench/small_pages.py" curves "$work/curves$op.pdf" "$n" "$op"
  for kind in text:0:txt word:1:doc excel:2:xlsx powerpoint:3:pptx html:4:html image:5:png; do
    name=${kind%%:*} rest=${kind#*:}
    format=${rest%:*} ext=${rest#*:}
    rm -rf "$work/curves_out"
    mkdir "$work/curves_out"
    start=$(now)
    /usr/bin/time -v -o "$work/time" "$convert" "$format" "$work/curves$op.pdf" "$work/curves_out/out.$ext" \
      --image png >"$work/said" 2>&1 || true
    t=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
    outcome=$(grep -v '^written' "$work/said" | tail -1)
    printf '%d curves %s, %s: %s s, %d kB (%s)\n' "$n" "$([ "$op" = B ] && echo "filled and stroked" || echo stroked)" \
      "$name" "$t" "$kb" "$outcome"
    printf '  time (target <= 30 s): %s\n' "$(verdict "$t" 30)"
    printf '  peak memory (target <= 512000 kB): %s\n' "$(verdict "$kb" 512000)"
  done
done

# One run each, and one more with Cancel pressed half a second in (bench_convert --cancel-after).
/usr/bin/python3 "$here/bench/small_pages.py" wide "$work/wide10000.pdf" 10000
/usr/bin/python3 "$here/bench/small_pages.py" wide "$work/wide1000.pdf" 1000
/usr/bin/python3 "$here/bench/small_pages.py" wideform "$work/wideform.pdf" 5000 200
/usr/bin/python3 "$here/bench/small_pages.py" widedash "$work/widedash.pdf" 1000 10000
for matrix in skewed stretched mirrored singular skewed+line; do
  /usr/bin/python3 "$here/bench/small_pages.py" wideskew "$work/wideskew-$matrix.pdf" $matrix
done
/usr/bin/python3 "$here/bench/small_pages.py" dashedlines "$work/dashes100000x20000.pdf" 20000 100000
/usr/bin/python3 "$here/bench/small_pages.py" dashedlines "$work/dashes10000x20000.pdf" 20000 10000
/usr/bin/python3 "$here/bench/small_pages.py" dashedlines "$work/dashes100000x2000.pdf" 2000 100000 1
/usr/bin/python3 "$here/bench/small_pages.py" dashedline "$work/dashedline.pdf" 20000000
/usr/bin/python3 "$here/bench/small_pages.py" dashphase "$work/dashphase3e33.pdf" 8331225342642891064042747498705397
/usr/bin/python3 "$here/bench/small_pages.py" dashphase "$work/dashphase1e25.pdf" 10000000000000000000000000 10
wide="a line 100,000 pt wide over"
for input in wide10000:"$wide 10,000 curves" wide1000:"$wide 1,000 curves" \
    wideform:"$wide a form of 5,000 curves drawn 200 times" widedash:"$wide 1,000 curves under 10,000 dashes" \
    wideskew-skewed:"$wide 100 curves under a skewed matrix" \
    wideskew-stretched:"$wide 100 curves under a matrix stretched one way" \
    wideskew-mirrored:"$wide 100 curves under a mirrored matrix" \
    wideskew-singular:"$wide 100 curves under a nearly singular matrix" \
    wideskew-skewed+line:"$wide 100 curves under a skewed matrix, then a line 1e30 pt wide" \
    dashes100000x20000:"20,000 lines under a dash array of 100,000 lengths" \
    dashes10000x20000:"20,000 lines under a dash array of 10,000 lengths" \
    dashes100000x2000:"2,000 lines under a dash array of 100,000 lengths" \
    dashedline:"a line 2e7 pt long under 1 pt dashes" \
    dashphase3e33:"a curve under a dash phase of 8.3e33" dashphase1e25:"ten curves under a dash phase of 1e25"; do
  file=${input%%:*} what=${input#*:}
  for kind in text:0:txt: word:1:doc: excel-by-table:2:xlsx:table excel-by-page:2:xlsx:page powerpoint:3:pptx: \
      html:4:html: image:5:png:; do
    name=${kind%%:*} rest=${kind#*:}
    format=${rest%%:*} rest=${rest#*:}
    ext=${rest%%:*} mode=${rest#*:}
    set -- "$format" "$work/$file.pdf" "$work/wide_out/out.$ext" --image png
    [ -z "$mode" ] || set -- "$@" --excel "$mode"
    rm -rf "$work/wide_out"
    mkdir "$work/wide_out"
    start=$(now)
    status=0
    /usr/bin/time -v -o "$work/time" "$convert" "$@" >"$work/said" 2>&1 || status=$?
    t=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
    outcome=$(grep -v '^written' "$work/said" | tail -1)
    printf '%s, %s: %s s, %d kB, exit %d (%s)\n' "$what" "$name" "$t" "$kb" "$status" "$outcome"
    printf '  time (target <= 30 s): %s\n' "$(verdict "$t" 30)"
    printf '  peak memory (target <= 512000 kB): %s\n' "$(verdict "$kb" 512000)"
    # Exit 0 with the output written, or exit 1 with the reason.
    if { [ "$status" = 0 ] && grep -q '^written: ' "$work/said"; } || { [ "$status" = 1 ] && grep -q '^because ' "$work/said"; }
    then whole=0; else whole=1; fi
    printf '  exit 0 with its output or 1 with its reason: %s\n' "$(verdict "$whole" 0)"
    rm -rf "$work/wide_out"
    mkdir "$work/wide_out"
    "$convert" "$@" --cancel-after 0.5 >"$work/said" 2>&1 || true
    after=$(awk '/^ended .* after the cancel$/ { print $2 }' "$work/said")
    if [ -n "$after" ]; then
      printf '  cancelled half a second in, it ended %s s after the cancel (target <= 1 s): %s\n' "$after" \
        "$(verdict "$after" 1)"
    else
      printf '  cancelled half a second in, it had ended before: met\n'
    fi
  done
done

end_with_verdicts
