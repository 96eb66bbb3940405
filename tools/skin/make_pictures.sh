#!/usr/bin/env bash
# Draws the skin's pictures into resources/ with ImageMagick, the same bytes on every run
# (no time stamps in the files, stars from a fixed-seed generator). Run from anywhere:
#   bash tools/skin/make_pictures.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
out=resources
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MAGICK_THREAD_LIMIT=1

serif=DejaVu-Serif-Bold
sans=DejaVu-Sans-Bold

# Every picture is written as 8-bit RGBA without time or date chunks.
save() { convert "$1" -strip -define png:exclude-chunks=date,time PNG32:"$out/$2"; }

# A soft-edged rounded shape as an alpha mask: white inside, fading over a few pixels.
mask() { # width height radius feather file
  convert -size "$1x$2" xc:black -fill white \
    -draw "roundrectangle $4,$4 $(($1 - 1 - $4)),$(($2 - 1 - $4)) $3,$3" -blur "0x$4" "$5"
}

# Points of light from a small linear congruential generator, so the sky is the same every run.
stars() { # width height count seed
  local seed=$4 i x y
  for ((i = 0; i < $3; i++)); do
    seed=$(((seed * 1103515245 + 12345) % 2147483648)); x=$((seed % $1))
    seed=$(((seed * 1103515245 + 12345) % 2147483648)); y=$((seed % $2))
    seed=$(((seed * 1103515245 + 12345) % 2147483648))
    if ((seed % 7 == 0)); then echo "circle $x,$y $((x + 1)),$y"; else echo "point $x,$y"; fi
  done
}

# --- Main window, 800 x 400: a night valley under a rising moon, the UI panel at the bottom ---
convert -size 800x400 gradient:'#140c2e'-'#1d4a5c' \
  \( -size 800x400 xc:none -fill '#ffffff' -draw "$(stars 800 230 140 20261211)" -channel A -evaluate multiply 0.8 +channel \) -composite \
  \( -size 440x440 radial-gradient:'#f6e7b0'-none -channel A -evaluate pow 1.8 -evaluate multiply 0.6 +channel \) \
  -geometry +400-125 -compose screen -composite -compose over -geometry +0+0 \
  -fill '#fff4d0' -draw "circle 620,95 620,63" \
  -fill '#e9d9a6' -draw "circle 608,86 608,80" -draw "circle 633,108 633,103" \
  \( -size 800x400 xc:none -fill '#2c3566' \
     -draw "polygon 0,250 70,190 130,215 210,150 290,205 360,170 450,220 540,160 640,210 720,175 800,205 800,400 0,400" -blur 0x1.5 \) -composite \
  \( -size 800x50 gradient:none-'#9fc3d948' -size 800x60 gradient:'#9fc3d948'-none -append \) -geometry +0+160 -composite -geometry +0+0 \
  \( -size 800x400 xc:none -fill '#161a3a' \
     -draw "polygon 0,300 90,230 150,255 240,200 300,240 330,228 400,270 500,215 560,250 650,225 800,275 800,400 0,400" \
     -fill '#161a3a' -draw "polygon 228,206 236,160 240,150 244,160 252,200" -draw "rectangle 234,168 246,210" \
     -blur 0x0.6 \) -composite \
  \( -size 800x400 xc:none -fill '#0a0b1c' \
     -draw "polygon 0,340 120,290 260,320 380,300 520,330 640,295 800,320 800,400 0,400" \) -composite \
  \( -size 800x170 gradient:none-'#05060fe6' -background none -gravity south -extent 800x400 \) -composite \
  -gravity northwest -font "$serif" -pointsize 44 \
  \( +clone -alpha transparent -fill '#ffcf6a' -annotate +40+34 'ORMAVEL' -blur 0x6 \) -composite \
  -fill '#ffe3a0' -stroke '#6b4210' -strokewidth 1 -annotate +40+34 'ORMAVEL' -stroke none \
  -font "$sans" -pointsize 12 -fill '#c8d6ec' -annotate +44+86 'CHRONICLES OF THE VALE' \
  -fill none -stroke '#c9a45a80' -strokewidth 1.5 -draw "roundrectangle 7,7 792,392 14,14" -stroke none \
  "$work/background_rgb.png"
mask 800 400 18 3 "$work/background_mask.png"
convert "$work/background_rgb.png" "$work/background_mask.png" -alpha off -compose copyopacity -composite "$work/background.png"
save "$work/background.png" background.png

# --- Community button, 171 x 54: a gilded plaque ---
convert \( -size 171x54 gradient:'#7b2a3a'-'#2e0d1b' \
     \( -size 171x54 xc:black -fill white -draw "roundrectangle 2,2 168,51 12,12" \) -alpha off -compose copyopacity -composite \) \
  -compose over \
  -fill none -stroke '#e8c274' -strokewidth 2 -draw "roundrectangle 3,3 167,50 11,11" \
  -stroke '#ffffff40' -strokewidth 1 -draw "line 14,7 157,7" -stroke none \
  -fill '#f2d48a' -draw "circle 24,23 24,18" -draw "circle 38,23 38,18" \
  -draw "ellipse 24,37 9,7 180,360" -draw "ellipse 38,37 9,7 180,360" \
  -font "$serif" -pointsize 13 -gravity west \
  \( +clone -alpha transparent -fill '#000000' -annotate +57+2 'COMMUNITY' -blur 0x2 \) -composite \
  -fill '#ffe7a8' -annotate +56+1 'COMMUNITY' \
  "$work/group.png"
save "$work/group.png" group.png

# --- Progress bar, 350 x 6: a dark track and a bright fill ---
convert -size 350x6 gradient:'#05070f'-'#1b2236' \
  \( -size 350x6 xc:black -fill white -draw "roundrectangle 0,0 349,5 3,3" \) -alpha off -compose copyopacity -composite \
  -channel A -evaluate multiply 0.85 +channel "$work/progress_bg.png"
save "$work/progress_bg.png" progress_bg.png
convert \( -size 6x350 gradient:'#3fe0ff'-'#ffd45a' -rotate 90 \) \
  \( -size 350x6 gradient:'#ffffffb0'-none \) -compose screen -composite \
  \( -size 350x6 xc:black -fill white -draw "roundrectangle 0,0 349,5 3,3" \) -alpha off -compose copyopacity -composite \
  "$work/progress_fore.png"
save "$work/progress_fore.png" progress_fore.png

# --- Login window, 1280 x 720: an ornate frame with a page area on the left ---
convert -size 1280x720 gradient:'#1a1030'-'#0c2a38' \
  \( -size 1280x720 xc:none -fill '#ffffff' -draw "$(stars 1280 420 220 7)" -channel A -evaluate multiply 0.7 +channel \) -composite \
  \( -size 560x560 radial-gradient:'#f3dfa0'-none -channel A -evaluate pow 1.8 -evaluate multiply 0.55 +channel \) \
  -geometry +730-50 -compose screen -composite -compose over -geometry +0+0 \
  -fill '#fff1c8' -draw "circle 1010,230 1010,180" \
  \( -size 1280x720 xc:none -fill '#1b2048' \
     -draw "polygon 0,560 140,470 300,520 450,440 600,500 760,430 820,470 900,380 980,450 1060,400 1160,470 1280,420 1280,720 0,720" -blur 0x1 \) -composite \
  \( -size 1280x720 xc:none -fill '#0b0c20' \
     -draw "polygon 0,640 200,580 420,620 600,570 780,540 840,560 870,500 878,470 886,500 905,420 912,405 919,420 940,500 960,520 1000,510 1040,560 1120,530 1280,580 1280,720 0,720" \) -composite \
  \( -size 1280x120 gradient:'#00000080'-none \) -composite \
  -fill '#0a0d1ce8' -draw "roundrectangle 110,100 670,678 10,10" \
  -fill none -stroke '#c9a45a' -strokewidth 2 -draw "roundrectangle 110,100 670,678 10,10" \
  -stroke '#c9a45a60' -strokewidth 1 -draw "roundrectangle 104,94 676,684 14,14" -stroke none \
  -gravity northwest -font "$serif" -pointsize 40 \
  \( +clone -alpha transparent -fill '#ffcf6a' -annotate +40+28 'ORMAVEL' -blur 0x6 \) -composite \
  -fill '#ffe3a0' -stroke '#6b4210' -strokewidth 1 -annotate +40+28 'ORMAVEL' -stroke none \
  -font "$sans" -pointsize 13 -fill '#c8d6ec' -annotate +735+640 'Sign in to continue your journey' \
  -fill none -stroke '#c9a45a90' -strokewidth 2 -draw "roundrectangle 8,8 1271,711 20,20" -stroke none \
  "$work/login_rgb.png"
mask 1280 720 24 4 "$work/login_mask.png"
convert "$work/login_rgb.png" "$work/login_mask.png" -alpha off -compose copyopacity -composite "$work/login_bg.png"
save "$work/login_bg.png" login_bg.png

# --- Round frame buttons: minimise 50 x 50, close 60 x 60 ---
round_button() { # size ring-colour glyph-draw file
  local s=$1 c=$(($1 / 2)) r=$(($1 / 2 - 4))
  convert -size "${s}x${s}" xc:none \
    -fill '#00000070' -draw "circle $c,$((c + 1)) $c,$((c + 1 + r))" \
    \( -size "${s}x${s}" radial-gradient:'#3a2a4e'-'#140c22' \
       \( -size "${s}x${s}" xc:black -fill white -draw "circle $c,$c $c,$((c + r - 1))" \) -alpha off -compose copyopacity -composite \) \
    -compose over -composite \
    -fill none -stroke "$2" -strokewidth 2 -draw "circle $c,$c $c,$((c + r - 1))" \
    -stroke '#ffe7a8' -strokewidth 3 -draw "$3" "$4"
}
round_button 50 '#c9a45a' "line 17,25 33,25" "$work/login_min.png"
save "$work/login_min.png" login_min.png
round_button 60 '#d9795a' "line 22,22 38,38 line 38,22 22,38" "$work/login_close.png"
save "$work/login_close.png" login_close.png

# --- A spare close bar, 180 x 29 (packaged, not referenced by any window) ---
convert -size 180x29 xc:none -fill '#2e0d1b' -stroke '#c9a45a' -strokewidth 1 -draw "roundrectangle 0,0 179,28 8,8" \
  -stroke none -font "$sans" -pointsize 13 -fill '#ffe7a8' -gravity center -annotate +0+0 'CLOSE' "$work/close.png"
save "$work/close.png" close.png
