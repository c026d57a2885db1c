#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates the demo test's pictures: saturn.png, eclipse.gif and
# pictures/moon.jpg. Everything is drawn here, nothing is downloaded.
# Needs ImageMagick's convert, awk and the DejaVu Sans font (fonts-dejavu-core).
# The random parts use fixed seeds (awk's random numbers depend on which awk
# is installed, so another awk draws other craters and hills). moon.jpg takes
# about half a minute.
set -eu
cd "$(dirname "$0")"
mkdir -p pictures
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

# saturn.png, 300x200: a ringed planet among a few stars. The ring is drawn
# whole, the planet over it, then the ring's near (lower) half again on top.
convert -size 300x200 xc:'#0a0f24' \
  -fill '#ffffff' -draw 'point 20,30 point 57,170 point 110,18 point 260,40 point 281,150 point 240,185 point 30,110 point 150,190 point 205,12' \
  -fill '#c9d2ff' -draw 'circle 70,60 71,60 circle 250,110 251,110 circle 180,30 181,30' \
  \( -size 300x200 xc:none -fill none \
     -stroke '#a88d5c' -strokewidth 10 -draw 'ellipse 150,104 122,34 0,360' \
     -stroke '#e2cf9f' -strokewidth 4 -draw 'ellipse 150,104 110,29 0,360' \
     -write mpr:ring \) -composite \
  -stroke none -fill '#e3c58a' -draw 'circle 150,100 150,46' \
  -fill '#c9a566' -draw 'ellipse 150,80 52,5 0,360' -draw 'ellipse 150,121 49,4 0,360' \
  -fill '#f0dcaa' -draw 'ellipse 150,97 54,6 0,360' \
  -fill '#b08a52' -draw 'ellipse 150,65 40,3 0,360' \
  \( mpr:ring -crop 300x96+0+104 +repage \) -geometry +0+104 -composite \
  -depth 8 -strip saturn.png

# eclipse.gif, 400x200: the Moon between the Sun and the Earth, its shadow
# reaching the Earth.
convert -size 400x200 xc:'#101830' \
  -fill '#ffd21f' -stroke '#ffb000' -strokewidth 3 -draw 'circle 40,95 40,20' \
  -stroke '#ffe680' -strokewidth 2 \
  -draw 'line 120,40 200,82 line 120,150 200,108 line 120,95 197,95' \
  -stroke none -fill '#3a3a44' -draw 'polygon 225,83 225,107 350,100 350,90' \
  -fill '#1a1a22' -draw 'polygon 225,88 225,102 348,96 348,94' \
  -fill '#b8b8c0' -stroke '#8a8a94' -strokewidth 1 -draw 'circle 215,95 215,83' \
  -fill '#2f6fd6' -stroke '#1d4ea3' -strokewidth 2 -draw 'circle 345,95 345,60' \
  -stroke none -fill '#3f9a3a' -draw 'ellipse 338,85 12,9 0,360' -draw 'ellipse 353,110 9,12 0,360' \
  -fill '#14141c' -draw 'ellipse 312,95 5,7 0,360' \
  -font "$FONT" -pointsize 14 -fill '#ffffff' \
  -annotate +12+190 'Солнце' -annotate +197+130 'Луна' -annotate +322+155 'Земля' \
  -strip eclipse.gif

# pictures/moon.jpg, 4000x3000: a full moon over hills at night, made to look
# like a photo (fractal texture, glow, grain), saved at JPEG quality 85.
W=4000 H=3000
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# moon surface, 1000x1000: fine fractal texture, darker "seas", craters
convert -size 1000x1000 -seed 5 plasma:fractal -colorspace gray -blur 0x2 -auto-level \
  +level 68%,96% "$tmp/base.png"
convert -size 1000x1000 -seed 9 plasma:fractal -colorspace gray -blur 0x40 -auto-level \
  -threshold 52% -blur 0x22 +level 0,48% -negate "$tmp/seas.png"
awk 'BEGIN { srand(21); n = 0
  while (n < 110) { x = 60 + rand() * 880; y = 60 + rand() * 880; r = 3 + rand() * rand() * 40
    if ((x-500)^2 + (y-500)^2 > (450-r)^2) continue
    printf "fill rgba(40,40,40,0.10) stroke rgba(255,255,255,0.22) stroke-width %.1f circle %.0f,%.0f %.0f,%.0f\n", 1 + r / 10, x, y, x + r, y
    n++ }
  while (n < 125) { x = 100 + rand() * 800; y = 100 + rand() * 800; r = 2 + rand() * 6
    if ((x-500)^2 + (y-500)^2 > 400^2) continue
    printf "fill rgba(255,255,255,0.55) stroke none circle %.0f,%.0f %.0f,%.0f\n", x, y, x + r, y
    n++ } }' > "$tmp/craters.mvg"
convert -size 1000x1000 xc:none -draw "$(cat "$tmp/craters.mvg")" -blur 0x1.5 "$tmp/craters.png"
convert -size 1000x1000 radial-gradient:white-'#7c7c7c' -gravity center -crop 1000x1000+0+0 +repage "$tmp/limb.png"
convert -size 1000x1000 xc:black -fill white -draw 'circle 500,500 500,22' -blur 0x1.2 "$tmp/disc.png"
convert "$tmp/base.png" "$tmp/seas.png" -compose multiply -composite \
  "$tmp/craters.png" -compose over -composite \
  "$tmp/limb.png" -compose multiply -composite \
  +level-colors '#2b2824','#fff9ec' \
  "$tmp/disc.png" -alpha off -compose copy_opacity -composite "$tmp/moon.png"

# sky, stars, the moon's glow
convert -size ${W}x${H} gradient:'#03071a'-'#1c2c4e' "$tmp/sky.png"
convert -size ${W}x${H} xc: -seed 11 +noise Random -channel R -separate +channel \
  -threshold 99.93% -blur 0x1.1 -auto-level +level 0,85% "$tmp/stars.png"
convert -size ${W}x${H} xc:black -fill '#6f7fa8' -draw 'circle 2700,900 2700,320' -blur 0x160 "$tmp/glow.png"

# two rows of hills, drawn as random-walk outlines
hills() { awk -v seed="$1" -v base="$2" -v amp="$3" -v W=$W -v H=$H 'BEGIN { srand(seed); y = base; s = ""
  for (x = -20; x <= W + 20; x += 16) { y += (rand() - 0.5) * amp; y += (base - y) * 0.02
    s = s sprintf(" %d,%d", x, y + 60 * sin(x / 700.0 + seed)) }
  printf "polygon%s %d,%d -20,%d", s, W + 20, H, H }'; }
convert -size ${W}x${H} xc:none -fill '#0c1322' -draw "$(hills 3 2300 40)" -blur 0x2 "$tmp/far.png"
convert -size ${W}x${H} xc:none -fill '#020305' -draw "$(hills 7 2600 55)" -blur 0x1 "$tmp/near.png"

convert "$tmp/sky.png" "$tmp/stars.png" -compose screen -composite \
  "$tmp/glow.png" -compose screen -composite \
  "$tmp/moon.png" -geometry +2200+400 -compose over -composite \
  "$tmp/far.png" -compose over -composite \
  "$tmp/near.png" -compose over -composite \
  -blur 0x0.7 -seed 13 -attenuate 0.8 +noise Gaussian \
  -strip -interlace none -sampling-factor 2x2 -quality 85 pictures/moon.jpg
