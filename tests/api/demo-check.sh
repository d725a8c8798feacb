#!/usr/bin/env bash
# The example program on the moving-face scene: its frames and the camera's
# rectangles written by tolv_scene_frames, then "detect" on the first frame
# and "track" over all, with the rectangles and with the detector standing
# in for them; their output is checked against where the faces are.
#   demo-check.sh DEMO SCENE_FRAMES MODELS_DIR SCENE_DIR [EMULATOR...]
set -euo pipefail
demo="$1" frames="$2" models="$3" scene="$4"
shift 4
run=("$@")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"${run[@]}" "$frames" "$scene" "$work" 24
ls "$work"/frame-*.pgm > /dev/null

# detect: both faces of frame 0, their centres (97.5, 187.5) and (457.5,
# 97.5), each boxed once, nothing else; the image with the boxes drawn.
"${run[@]}" "$demo" detect -o "$work" "$models/face-detector.txt" "$work/frame-00.pgm" | tee "$work/detect.txt"
awk -v f="$work/frame-00.pgm" '
  $1 != f || $2 != "box" { print "unexpected line: " $0; bad = 1; next }
  {
    cx = ( $3 + $5 ) / 2; cy = ( $4 + $6 ) / 2
    if( ( cx - 97.5 ) ^ 2 + ( cy - 187.5 ) ^ 2 < 400 ) a++
    else if( ( cx - 457.5 ) ^ 2 + ( cy - 97.5 ) ^ 2 < 400 ) b++
    else { print "a box on no face: " $0; bad = 1 }
  }
  END { if( bad || a != 1 || b != 1 ) { print "detect: faces found " a + 0 ", " b + 0; exit 1 } }' "$work/detect.txt"
head -c 2 "$work/frame-00-faces.ppm" | grep -q P6

# track with the rectangles: ids 0 and 1, each first published on frame 4;
# face 1 leaves the frame on frame 16 and is not published from frame 18.
"${run[@]}" "$demo" track --hw "$work/rects.txt" "$models/face-tracker.txt" "$work"/frame-*.pgm | tee "$work/track.txt"
awk '
  $1 != "frame" || $3 != "id" || $5 != "box" || $10 != "confidence" { print "unexpected line: " $0; bad = 1; next }
  !( $4 in first ) { first[ $4 ] = $2; ids++ }
  $4 == 1 && $2 >= 18 { print "a face published after it left: " $0; bad = 1 }
  END {
    if( bad || ids != 2 || first[ 0 ] != 4 || first[ 1 ] != 4 ) {
      for( i in first ) print "id " i " first on frame " first[ i ]
      exit 1
    }
  }' "$work/track.txt"

# track with the detector every 15th frame in place of the camera: the
# faces are found on frame 0 and published from frame 4 on.
"${run[@]}" "$demo" track --detector "$models/face-detector.txt" "$models/face-tracker.txt" "$work"/frame-*.pgm \
  | tee "$work/track-detector.txt"
grep -q '^frame 4 id 0 ' "$work/track-detector.txt"
grep -q '^frame 4 id 1 ' "$work/track-detector.txt"
echo "demo check passed"
