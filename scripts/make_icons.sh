#!/usr/bin/env bash
# Draws the icons in resources/ with ImageMagick: each at 1x and 2x ("name.png" and
# "name@2x.png", which Qt picks up by itself). Shapes are drawn on a 16-unit grid at
# 16 pixels a unit and scaled down, so edges stay sharp at both sizes.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources"

# draw NAME SIZE1X DRAW-ARGS...: one icon, its grid scaled to 256 pixels.
draw() {
  local name=$1 size=$2
  shift 2
  local big
  big=$(mktemp --suffix=.png)
  convert -size 256x256 xc:none -strokewidth 0 "$@" "$big"
  convert "$big" -filter Box -resize "${size}x${size}" -strip "PNG32:$out/$name.png"
  convert "$big" -filter Box -resize "$((size * 2))x$((size * 2))" -strip "PNG32:$out/$name@2x.png"
  rm -f "$big"
}

# A page with a folded corner, outlined (pixel units of the 256 grid).
page() {
  local x=$1 y=$2 w=$3 h=$4 fill=$5
  local r=$((x + w)) b=$((y + h)) f=$((x + w - 48))
  echo "-fill|$fill|-stroke|#56606e|-strokewidth|14|-draw|polygon $x,$y $f,$y $r,$((y + 48)) $r,$b $x,$b"
}

# A padlock shackle as line segments (one closed shape would be filled): legs from
# y=LEFT and y=RIGHT up to the arch, a half circle of radius 48 around (128, TOP).
shackle() {
  awk -v top="$1" -v left="$2" -v right="$3" 'BEGIN {
    printf "stroke-linecap round stroke-linejoin round "; x = 80; y = left
    for (i = 0; i <= 24; i++) {
      a = 3.14159265 * (1 - i / 24); nx = 128 + 48 * cos(a); ny = top - 48 * sin(a)
      printf "line %.1f,%.1f %.1f,%.1f ", x, y, nx, ny; x = nx; y = ny
    }
    printf "line %.1f,%.1f 176,%d", x, y, right }'
}

# Padlock body, shared by the two lock icons.
lock_body() {
  echo "-fill|$1|-stroke|$2|-strokewidth|14|-draw|roundrectangle 40,112 216,240 20,20"
}

# Splits a helper's "|"-separated arguments into the array ARGS.
args() { IFS='|' read -r -a ARGS <<<"$1"; }

args "$(lock_body '#e7ac2a' '#6b4a0c')"
draw lock 16 \
  -fill none -stroke '#6b4a0c' -strokewidth 30 -draw "$(shackle 80 124 124)" \
  "${ARGS[@]}" \
  -stroke none -fill '#4a3306' -draw "circle 128,162 128,180" -draw "rectangle 120,168 136,212"

args "$(lock_body '#5cb85c' '#2d6a31')"
draw unlock 16 \
  -fill none -stroke '#2d6a31' -strokewidth 30 -draw "$(shackle 56 76 124)" \
  "${ARGS[@]}" \
  -stroke none -fill '#1d4a20' -draw "circle 128,162 128,180" -draw "rectangle 120,168 136,212"

args "$(page 40 16 176 224 white)"
draw normal 16 \
  "${ARGS[@]}" \
  -fill '#dfe4ea' -stroke '#56606e' -strokewidth 10 -draw "polygon 168,16 168,64 216,64" \
  -stroke none -fill '#8793a3' \
  -draw "rectangle 72,96 184,108" -draw "rectangle 72,136 184,148" -draw "rectangle 72,176 152,188"

args "$(page 88 8 152 184 '#e9edf2')"
back=("${ARGS[@]}")
args "$(page 16 56 152 192 white)"
draw set 16 \
  "${back[@]}" "${ARGS[@]}" \
  -stroke none -fill '#8793a3' -draw "rectangle 44,112 140,122" -draw "rectangle 44,200 140,210" \
  -fill '#2f80d1' -draw "rectangle 36,144 148,178"

# The product icon: a blue tile with a page turning into an editable document.
draw quorbel 48 \
  -fill '#2b5d9c' -draw "roundrectangle 8,8 248,248 44,44" \
  -fill white -stroke none -draw "polygon 56,40 148,40 196,88 196,216 56,216" \
  -fill '#c9d6e6' -draw "polygon 148,40 148,88 196,88" \
  -fill '#d9473b' -draw "rectangle 76,64 132,86" \
  -fill '#7f93ad' -draw "rectangle 76,112 176,122" -draw "rectangle 76,140 176,150" -draw "rectangle 76,168 144,178" \
  -fill '#f2b632' -stroke '#2b5d9c' -strokewidth 10 -draw "circle 184,184 184,236" \
  -fill none -stroke white -strokewidth 16 -draw "line 160,186 202,186" \
  -draw "line 188,168 206,186" -draw "line 188,204 206,186"
