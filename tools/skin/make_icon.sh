#!/usr/bin/env bash
# Draws the application icon into resources/icon/ (and its picture for the README into
# docs/screenshots/icon-sizes.png) with ImageMagick, the same bytes on every run:
# a gilded ring around a moonlit valley on a night-blue tile. One 1024-pixel master is drawn and
# scaled down to each of the eight sizes (the smallest two are sharpened a little so that the ring
# and the moon still read at 32 pixels). Run from anywhere:
#   bash tools/skin/make_icon.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
out=resources/icon
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MAGICK_THREAD_LIMIT=1

S=1024
sizes=(32 48 64 72 96 128 192 256)

# Cuts a picture to the white part of a mask.
cut() { convert "$1" "$2" -alpha off -compose copyopacity -composite "$3"; }

# The tile: a rounded square, violet at the top, sea-blue below, lit softly from the lower middle.
convert -size ${S}x${S} gradient:'#2b1b62'-'#0e3346' \
  \( -size ${S}x${S} radial-gradient:'#3d6f8a'-none -channel A -evaluate multiply 0.5 +channel \) \
  -geometry +0+200 -compose screen -composite "$work/tile_rgb.png"
convert -size ${S}x${S} xc:black -fill white -draw "roundrectangle 36,36 987,987 210,210" "$work/tile_mask.png"
cut "$work/tile_rgb.png" "$work/tile_mask.png" "$work/tile.png"

# The valley seen through the ring: the sky, the moon and its glow, a few stars, two mountain
# ridges and the tower of the game's title picture.
convert -size ${S}x${S} gradient:'#1a1040'-'#2f7a90' \
  \( -size 560x560 radial-gradient:'#fbe9b4'-none -channel A -evaluate pow 1.6 -evaluate multiply 0.75 +channel \) \
  -geometry +340+110 -compose screen -composite -compose over -geometry +0+0 \
  -fill '#fff6d8' -draw "circle 615,385 615,275" \
  -fill '#eedfae' -draw "circle 590,360 590,338" -draw "circle 655,425 655,410" \
  -fill '#ffffff' -draw "circle 330,330 330,318" -draw "circle 420,250 420,242" \
  -draw "circle 300,460 300,452" -draw "circle 760,250 760,244" \
  \( -size ${S}x${S} xc:none -fill '#283470' \
     -draw "polygon 150,700 300,560 380,610 520,470 640,590 720,540 880,680 880,1000 150,1000" \) -composite \
  \( -size ${S}x${S} xc:none -fill '#0b0e2a' \
     -draw "polygon 150,780 280,690 360,720 420,640 432,560 440,540 448,560 460,640 560,700 660,650 880,760 880,1000 150,1000" \) \
  -composite "$work/scene_rgb.png"
convert -size ${S}x${S} xc:black -fill white -draw "circle 512,512 512,190" "$work/scene_mask.png"
cut "$work/scene_rgb.png" "$work/scene_mask.png" "$work/scene.png"

# The ring with four studs at the compass points, in a gold that darkens downwards, with a shadow.
convert -size ${S}x${S} gradient:'#fff0bd'-'#b97a22' "$work/gold.png"
convert -size ${S}x${S} xc:black -fill none -stroke white -strokewidth 76 -draw "circle 512,512 512,152" \
  -fill white -stroke none \
  -draw "polygon 512,90 548,150 512,210 476,150" -draw "polygon 512,814 548,874 512,934 476,874" \
  -draw "polygon 90,512 150,476 210,512 150,548" -draw "polygon 934,512 874,476 814,512 874,548" \
  "$work/ring_mask.png"
cut "$work/gold.png" "$work/ring_mask.png" "$work/ring.png"
convert "$work/ring.png" \( +clone -background '#000000' -shadow 70x12+0+10 \) +swap -background none \
  -layers merge +repage -gravity center -extent ${S}x${S} "$work/ring_shadow.png"

convert "$work/tile.png" "$work/scene.png" -composite "$work/ring_shadow.png" -composite \
  -fill none -stroke '#e8c27470' -strokewidth 8 -draw "roundrectangle 44,44 979,979 204,204" "$work/master.png"

# Every size as 8-bit RGBA without time or date chunks.
for s in "${sizes[@]}"; do
  sharpen=()
  ((s <= 48)) && sharpen=(-unsharp 0x0.6+0.6+0)
  convert "$work/master.png" -filter Lanczos -resize "${s}x${s}" "${sharpen[@]}" \
    -strip -define png:exclude-chunks=date,time PNG32:"$out/qeld-launcher-$s.png"
done

# The README's picture of the icon: every size at its own scale, side by side, labelled.
files=()
for s in "${sizes[@]}"; do files=("$out/qeld-launcher-$s.png" "${files[@]}"); done
montage -background '#e4e4e4' -fill '#333333' -font DejaVu-Sans -pointsize 13 -label '%w px' "${files[@]}" \
  -geometry +10+10 -gravity south -tile "${#sizes[@]}x1" -strip -define png:exclude-chunks=date,time \
  PNG32:docs/screenshots/icon-sizes.png
