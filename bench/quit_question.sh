#!/bin/sh
# The quit question under a real X server and window manager (Xvfb and openbox), through Word
# batches of 16 corpus files driven as a user would (bench/quit_question.py):
#  - with the question open from the batch's start to its end, the screen is read all through
#    (at least 200 readings a batch) and Yes is found at one place in every reading, the
#    question's window keeps one geometry, and the batch takes at most 1.1 times as long as
#    without the question (medians of interleaved rounds);
#  - a click where Yes was when the question opened, at moments spread over the batch,
#    answers it every time: the application ends (during the batch once the page in work is
#    done, the files after it not converted; after the batch at once).
# Usage: bench/quit_question.sh [application] [rounds]
# Build first: cmake -S . -B build-app -DCMAKE_BUILD_TYPE=Release -DQUORBEL_BUILD_TESTS=OFF
#              cmake --build build-app --target Quorbel
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
app=$(realpath "${1:-$here/build-app/Quorbel}")
rounds=${2:-7}
[ -x "$app" ] || { echo "missing $app: build the application (Quorbel) in a Release build" >&2; exit 1; }
for program in Xvfb openbox xdotool xwininfo python3; do
  command -v $program >/dev/null || { echo "$program is not installed (scripts/setup.sh --tests)" >&2; exit 1; }
done
corpus=$here/../shared/corpus
[ -d "$corpus" ] || { echo "missing the shared corpus at $corpus" >&2; exit 1; }

work=$(mktemp -d)
xvfb="" openbox=""
cleanup() {
  [ -z "$openbox" ] || kill "$openbox" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
. "$here/bench/verdicts.sh"

# Sixteen files of one to 117 pages, names of several lengths.
mkdir "$work/in"
for f in WARN-Report-for-7-1-2015-to-03-25-2016 federal-register-2020-17221 pdffill-demo 150109DSP-Milw-505-90D \
         2023-06-20-PV issue-33-lorem-ipsum issue-71-duplicate-chars scotus-transcript-p1 senate-expenditures \
         nics-background-checks-2015-11 la-precinct-bulletin-2014-p1; do
  cp "$corpus/realworld/$f.pdf" "$work/in/"
done
for f in 009-pdflatex-geotopo/GeoTopo-komprimiert 018-base64-image/base64image 026-latex-multicolumn/multicolumn \
         014-outlines/mistitled_outlines_example 004-pdflatex-4-pages/pdflatex-4-pages; do
  cp "$corpus/sample-files/$f.pdf" "$work/in/"
done

# A free display, its screen kept in a file that is read for the screenshots.
display=90
while [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ]; do display=$((display + 1)); done
mkdir "$work/fb"
Xvfb :$display -screen 0 1280x1024x24 -fbdir "$work/fb" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
i=0
while [ ! -e /tmp/.X11-unix/X$display ]; do
  i=$((i + 1)); [ $i -lt 100 ] || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=:$display
openbox >"$work/openbox.log" 2>&1 &
openbox=$!
sleep 1
# A fresh account: settings, log and work files under the work folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

measure() { /usr/bin/python3 "$here/bench/quit_question.py" "$app" "$work/fb/Xvfb_screen0" "$work/in" "$work/runs" "$@"; }
field() { /usr/bin/python3 -c "import json, sys; r = json.load(open(sys.argv[1])); print($2)" "$1"; }
mkdir "$work/runs" "$work/json"

# A batch to warm the file cache, not counted; then rounds of one batch without the question
# and one with it open, the screen read every 1/600 of the batch's time in both.
measure plain 1:0.02 >"$work/json/warm"
interval=$(field "$work/json/warm" "max(0.002, r['median'] / 600)")
n=1
while [ $n -le "$rounds" ]; do
  # Each first in every other round, so that a machine growing busier weighs on both alike.
  if [ $((n % 2)) -eq 1 ]; then
    measure plain "1:$interval" >"$work/json/plain$n"
    measure shots "1:$interval" >"$work/json/shots$n"
  else
    measure shots "1:$interval" >"$work/json/shots$n"
    measure plain "1:$interval" >"$work/json/plain$n"
  fi
  n=$((n + 1))
done
plain_times="" shots_times="" plain_cpu="" shots_cpu=""
n=1
echo "$app: batch of 16 files to Word, $rounds rounds"
while [ $n -le "$rounds" ]; do
  p=$(field "$work/json/plain$n" "r['median']")
  j="$work/json/shots$n"
  s=$(field "$j" "r['median']")
  plain_times="$plain_times $p" shots_times="$shots_times $s"
  plain_cpu="$plain_cpu $(field "$work/json/plain$n" "r['cpu_median']")" shots_cpu="$shots_cpu $(field "$j" "r['cpu_median']")"
  readings=$(field "$j" "r['runs'][0]['readings']")
  at=$(field "$j" "r['runs'][0]['yes_at_first_place']")
  printf 'round %d: %.2f s without the question, %.2f s with it open (processor time %.2f s, %.2f s)\n' $n "$p" "$s" \
    "$(field "$work/json/plain$n" "r['cpu_median']")" "$(field "$j" "r['cpu_median']")"
  printf '  Yes first drawn %s s after the question opened (%s readings before), at %s\n' \
    "$(field "$j" "'%.2f' % r['runs'][0]['seconds_to_first_yes'] if r['runs'][0]['yes'] else 'never'")" \
    "$(field "$j" "r['runs'][0]['readings_before_yes']")" "$(field "$j" "r['runs'][0]['yes']")"
  printf '  readings after it: %s (target >= 200): %s\n' "$readings" "$(verdict $((200 - readings)) 0)"
  printf '  Yes at that place in %s, elsewhere in %s (at %s other places), not drawn in %s (target: every one): %s\n' \
    "$at" "$(field "$j" "r['runs'][0]['yes_elsewhere']")" "$(field "$j" "r['runs'][0]['other_places']")" \
    "$(field "$j" "r['runs'][0]['yes_missing']")" "$(verdict $((readings - at)) 0)"
  geometries=$(field "$j" "len(r['runs'][0]['box_geometries'])")
  printf '  window geometries of the question (x, y, width, height): %s (target: one): %s\n' \
    "$(field "$j" "' '.join('%dx%d+%d+%d' % (g[2], g[3], g[0], g[1]) for g in r['runs'][0]['box_geometries'])")" \
    "$(verdict "$geometries" 1)"
  n=$((n + 1))
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
p=$(median $plain_times) s=$(median $shots_times)
ratio=$(awk -v a="$s" -v b="$p" 'BEGIN { printf "%.3f", a / b }')
printf 'median batch: %.2f s without the question, %.2f s with it open: %s times (target <= 1.1): %s\n' \
  "$p" "$s" "$ratio" "$(verdict "$ratio" 1.1)"
pc=$(median $plain_cpu) sc=$(median $shots_cpu)
printf 'median processor time of the application: %.2f s without the question, %.2f s with it open: %s times\n' \
  "$pc" "$sc" "$(awk -v a="$sc" -v b="$pc" 'BEGIN { printf "%.3f", a / b }')"

# Clicks where Yes first was, from half a second to 70 % of the batch's time after it was drawn.
delays=$(awk -v t="$p" 'BEGIN { for (i = 0; i < 5; i++) printf "%s%.2f", (i ? "," : ""), 0.5 + i * (0.7 * t - 0.5) / 4 }')
measure clicks "$delays" >"$work/json/clicks"
field "$work/json/clicks" "'\n'.join('click %.2f s after Yes was drawn (%s): %s, %d of 16 files written' % (t['delay'], 'the batch had ended' if t['batch_ended_before_click'] else '%d files converted' % t['files_before_click'], 'answered' if t['answered'] else ('missed' if t['yes_found'] else 'no Yes to click'), t['files_written']) for t in r['tries'])"
answered=$(field "$work/json/clicks" "r['answered']")
printf 'clicks answered: %s of 5 (target: every one): %s\n' "$answered" "$(verdict $((5 - answered)) 0)"
end_with_verdicts
