#!/usr/bin/env bash
# The example program on the moving-face scene: its frames and the camera's
# rectangles written by tolv_scene_frames, then one mode checked against
# where the faces are: "detect" on the first frame, "track" over frames 0
# to 8 with the rectangles ("hw") or with the detector standing in for them
# ("detector"). The modes are separate tests so that they run side by side.
#   demo-check.sh DEMO SCENE_FRAMES MODELS_DIR SCENE_DIR MODE [EMULATOR...]
set -euo pipefail
demo="$1" frames="$2" models="$3" scene="$4" mode="$5"
shift 5
run=("$@")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"${run[@]}" "$frames" "$scene" "$work" 9
ls "$work"/frame-*.pgm > /dev/null

# detect: both faces of frame 0, their centres (97.5, 187.5) and (457.5,
# 97.5), are boxed once each, face 0 by the best box; the face model also
# boxes one patch of the photograph, and no more; the image with the boxes
# drawn.
if [ "$mode" = detect ]; then
"${run[@]}" "$demo" detect -o "$work" "$models/face-detector.txt" "$work/frame-00.pgm" | tee "$work/detect.txt"
awk -v f="$work/frame-00.pgm" '
  $1 != f || $2 != "box" || $7 != "roll" || $9 != "confidence" { print "unexpected line: " $0; bad = 1; next }
  {
    cx = ( $3 + $5 ) / 2; cy = ( $4 + $6 ) / 2
    if( ( cx - 97.5 ) ^ 2 + ( cy - 187.5 ) ^ 2 < 625 ) { a++; if( NR == 1 ) best = 1 }
    else if( ( cx - 457.5 ) ^ 2 + ( cy - 97.5 ) ^ 2 < 625 ) b++
    else n++
  }
  END {
    print "detect: face 0 boxed " a + 0 ", face 1 boxed " b + 0 ", other boxes " n + 0
    if( bad || a != 1 || b != 1 || n > 1 || !best ) exit 1
  }' "$work/detect.txt"
head -c 2 "$work/frame-00-faces.ppm" | grep -q P6
echo "demo check passed"
exit 0
fi

# track with the rectangles: until the faces meet (frame 8) each is held by
# one track of its own, published from frame 4 (the third processed frame)
# and not before.
check_track() {
  awk '
    $1 != "frame" || $3 != "id" || $5 != "box" || $10 != "confidence" { print "unexpected line: " $0; bad = 1; next }
    $2 > 8 { next }
    {
      f = $2; cx = ( $6 + $8 ) / 2; cy = ( $7 + $9 ) / 2
      face = -1
      if( ( cx - 97.5 - 12 * f ) ^ 2 + ( cy - 187.5 - f ) ^ 2 < 625 ) face = 0
      if( ( cx - 457.5 + 24 * f ) ^ 2 + ( cy - 97.5 - 6 * f ) ^ 2 < 625 ) face = 1
      if( face < 0 ) next
      if( f < 4 ) { print "published before its third frame: " $0; bad = 1 }
      if( face in id && id[ face ] != $4 ) { print "face " face " changed its track: " $0; bad = 1 }
      id[ face ] = $4; seen[ face, f ] = 1
    }
    END {
      for( face = 0; face < 2; ++face )
        for( f = 4; f <= 8; f += 2 )
          if( !( ( face, f ) in seen ) ) { print "face " face " not published on frame " f; bad = 1 }
      if( bad || id[ 0 ] == id[ 1 ] ) exit 1
    }' "$1"
}
case "$mode" in
  hw)
    "${run[@]}" "$demo" track --hw "$work/rects.txt" "$models/face-tracker.txt" "$work"/frame-*.pgm | tee "$work/track.txt" ;;
  # The detector every 15th frame (here frame 0) in place of the camera: the same.
  detector)
    "${run[@]}" "$demo" track --detector "$models/face-detector.txt" "$models/face-tracker.txt" "$work"/frame-*.pgm \
      | tee "$work/track.txt" ;;
  *) echo "demo-check.sh: unknown mode $mode" >&2; exit 2 ;;
esac
check_track "$work/track.txt"
echo "demo check passed"
