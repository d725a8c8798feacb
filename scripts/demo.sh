#!/usr/bin/env bash
# The main job: builds and installs the library and its example program
# (scripts/build.sh), then finds the face in skimage's astronaut photograph
# with the first face model: it prints one line per face (file, box, roll,
# confidence) and writes the photograph with the boxes drawn. Installs the
# Debian packages it needs when they are missing (on top of the build's:
# python3-skimage, which holds the photograph, and ImageMagick, which turns
# its PNG into a BMP the library reads).
#   scripts/demo.sh [prefix]      (default prefix: ./install of the checkout)
# The photograph and its boxes go to <prefix>/demo/.
set -euo pipefail
prefix="${1:-}"
if [ -n "$prefix" ] && [ "${prefix#/}" = "$prefix" ]; then
  prefix="$PWD/$prefix"
fi
cd "$(dirname "$0")/.."
prefix="${prefix:-$PWD/install}"
. scripts/deps.sh
kmx_need_packages python3-skimage imagemagick

scripts/build.sh "$prefix"

photo="$(dpkg -L python3-skimage | grep '/skimage/data/astronaut.png$' | head -n 1)"
[ -f "$photo" ] || { echo "demo: python3-skimage holds no astronaut.png" >&2; exit 1; }
out="$prefix/demo"
mkdir -p "$out"
convert "$photo" -compress none -alpha off "BMP3:$out/astronaut.bmp"
echo "== faces in $photo"
"$prefix/bin/tolv_face_demo" detect -o "$out" "$prefix/share/tolv_qksdk/models/face-detector.txt" "$out/astronaut.bmp"
echo "== boxes drawn into $out/astronaut-faces.ppm"
