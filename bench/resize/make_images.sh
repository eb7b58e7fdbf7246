#!/usr/bin/env bash
# Makes the resize benchmark's images in DIR from what Debian packages ship
# (tools/setup.sh --with-resize-peers installs them):
#   photo.png       mate-backgrounds' nature/LadyBird.jpg (2560x1600), as RGB PNG
#   grey.png        the photo as an 8-bit grey PNG
#   photo16.png     the photo as a 16-bit RGB PNG (ImageMagick's PNG48)
#   large.png       the photo resized to 4000x3000 (Lanczos), RGB PNG
#   screenshot.png  a 1920x1080 screen under Xvfb: two xterms (core font
#                   "fixed") showing the GPL-3 and Apache-2.0 texts of
#                   /usr/share/common-licenses, and xlogo; RGB PNG
#   icon.png        adwaita-icon-theme's 512x512 places/folder-pictures.png (RGBA)
# The screenshot is the same on every run on a machine with the same packages.
set -euo pipefail
dir=$1
mkdir -p "$dir"
py=/usr/bin/python3  # Debian's, with python3-pil
$py - "$dir" <<'PY'
import sys
from PIL import Image
d = sys.argv[1]
photo = Image.open("/usr/share/backgrounds/mate/nature/LadyBird.jpg").convert("RGB")
photo.save(d + "/photo.png")
photo.convert("L").save(d + "/grey.png")
photo.resize((4000, 3000), Image.LANCZOS).save(d + "/large.png")
Image.open("/usr/share/icons/Adwaita/512x512/places/folder-pictures.png").convert("RGBA").save(d + "/icon.png")
PY
convert "$dir/photo.png" -depth 16 "PNG48:$dir/photo16.png"

display=:$((70 + RANDOM % 50))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pids=()
cleanup() { kill "${pids[@]}" "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xwd -root -silent >/dev/null 2>&1 && break; sleep 0.1; done
xterm -geometry 120x80+0+0 -fn fixed -bg '#1d2b45' -fg '#e8e8d0' \
  -e sh -c 'cat /usr/share/common-licenses/GPL-3; sleep 60' &
pids+=($!)
xterm -geometry 110x60+900+120 -fn fixed -bg '#fdf6d8' -fg '#202020' \
  -e sh -c 'cat /usr/share/common-licenses/Apache-2.0; sleep 60' &
pids+=($!)
xlogo -geometry 260x260+1560+780 -bg '#e06020' -fg '#ffffff' &
pids+=($!)
sleep 2
xwd -root -silent >"$dir/screen.xwd"
convert "$dir/screen.xwd" -type TrueColor "$dir/screenshot-im.png"
$py -c "from PIL import Image; import sys; Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2])" \
  "$dir/screenshot-im.png" "$dir/screenshot.png"
rm -f "$dir/screen.xwd" "$dir/screenshot-im.png"
