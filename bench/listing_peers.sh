#!/usr/bin/env bash
# Times the folder listing and the picture header texts against peer programs on the same files in
# the same run, and prints one line per comparison:  NAME ours=SECONDS PEER=SECONDS ratio=OURS/PEER
# (SECONDS is hyperfine's median of its runs, whole process against whole process).
#   bench/listing_peers.sh [BUILD_DIR]     (default build-bench; configured with -DORV_BENCH=ON)
# 1. `listing -q -all DIR` (scan + filter + sort of 100 000 files) against
#    `find DIR -maxdepth 1 -printf '%s %T@ %f\n'`.                        Aim: at most 2x find.
# 2. `infotext -q -` over 2 000 JPEGs against `gm identify -ping` over the same files.
#                                                                          Aim: at least 3x faster.
# 3. `infotext -q -` over 2 000 mixed BMP/PNG/GIF/TIFF files against `gm identify -ping`.
# Needs hyperfine and GraphicsMagick (scripts/install-deps.sh --bench).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-bench}
if [ ! -x "$BUILD/bench/listing" ] || [ ! -x "$BUILD/bench/infotext" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_CORE_ONLY=ON -DORV_BENCH=ON -DORV_TESTS=OFF
  cmake --build "$BUILD" --target listing infotext
fi
LISTING=$(realpath "$BUILD/bench/listing")
INFOTEXT=$(realpath "$BUILD/bench/infotext")
for tool in hyperfine gm find; do command -v $tool >/dev/null || { echo "missing $tool" >&2; exit 1; }; done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# 100 000 files of mixed kinds and 200 folders.
mkdir -p "$WORK/big"
( cd "$WORK/big" && seq 0 99999 | awk '{ split("jpg JPG png txt mp3 bmp avi doc", e, " ");
    printf "file%d.%s\n", ($1 * 7919) % 100000, e[$1 % 8 + 1] }' | xargs touch
  seq 0 199 | sed 's/^/folder/' | xargs mkdir )

# 2 000 JPEGs (copies of one camera-sized picture with EXIF) and 2 000 mixed pictures.
mkdir -p "$WORK/jpeg" "$WORK/mixed"
gm convert -size 640x480 gradient:red-blue -quality 85 "$WORK/one.jpg"
gm convert -size 640x480 gradient:green-white "$WORK/one.bmp"
gm convert -size 640x480 gradient:green-white "$WORK/one.png"
gm convert -size 640x480 gradient:green-white "$WORK/one.gif"
gm convert -size 640x480 gradient:green-white "$WORK/one.tif"
for i in $(seq 1 2000); do cp "$WORK/one.jpg" "$WORK/jpeg/p$i.jpg"; done
for i in $(seq 1 500); do for x in bmp png gif tif; do cp "$WORK/one.$x" "$WORK/mixed/p$i.$x"; done; done
ls "$WORK"/jpeg/* > "$WORK/jpeg.txt"
ls "$WORK"/mixed/* > "$WORK/mixed.txt"
"$INFOTEXT" -q - < "$WORK/mixed.txt" >&2  # the count of recognised files, beside the report

# hyperfine's own report goes to stderr; the lines below are what the script prints.
hyperfine -N --warmup 2 --style basic --export-json "$WORK/list.json" \
  "find $WORK/big -maxdepth 1 -printf '%s %T@ %f\n'" "$LISTING -all $WORK/big" >&2
hyperfine --warmup 1 --style basic --export-json "$WORK/jpeg.json" \
  "xargs gm identify -ping < $WORK/jpeg.txt > /dev/null" "$INFOTEXT -q - < $WORK/jpeg.txt" >&2
hyperfine --warmup 1 --style basic --export-json "$WORK/mixed.json" \
  "xargs gm identify -ping < $WORK/mixed.txt > /dev/null" "$INFOTEXT -q - < $WORK/mixed.txt" >&2

line() {  # NAME PEER_NAME JSON: the peer is hyperfine's first command, ours the second
  python3 - "$@" <<'PYEOF'
import json, sys
name, peer, path = sys.argv[1:4]
r = json.load(open(path))["results"]
p, o = r[0]["median"], r[1]["median"]
print("%s ours=%.4f %s=%.4f ratio=%.2f" % (name, o, peer, p, o / p if p > 0 else float("inf")), flush=True)
PYEOF
}
line listing_100000_files find "$WORK/list.json"          # aim: ratio <= 2
line infotext_2000_jpegs gm_identify_ping "$WORK/jpeg.json"   # aim: ratio <= 0.33
line infotext_2000_mixed gm_identify_ping "$WORK/mixed.json"
