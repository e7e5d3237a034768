#!/usr/bin/env bash
# Times the file commands against peer programs on the same files in the same run:
# 1. copying a folder of 1 000 JPEGs (`filecmd copy`) against `cp` of the same files.
#                                                                    Aim: ours/cp <= 1.3.
# 2. converting 100 JPEGs of 3000 x 2000 to BMP (`filecmd convert`) against `vips copy` and
#    `gm convert` of each file.                                      Aim: ratio < 1 against both.
# Prints "NAME ours=SECONDS PEER=SECONDS ratio=OURS/PEER" lines (hyperfine means).
#   bench/filecmd_peers.sh [BUILD_DIR]   (default build-bench; configured with -DORV_BENCH=ON)
# Needs hyperfine, GraphicsMagick and libvips-tools (scripts/install-deps.sh --bench).
# COUNT_BIG sets the number of 3000 x 2000 pictures (default 100).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-${BUILD_DIR:-build-bench}}
if [ ! -x "$BUILD/bench/filecmd" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_CORE_ONLY=ON -DORV_BENCH=ON -DORV_TESTS=OFF
  cmake --build "$BUILD" --target filecmd
fi
FILECMD=$(realpath "$BUILD/bench/filecmd")
for tool in hyperfine gm vips cp; do command -v $tool >/dev/null || { echo "filecmd_peers: missing $tool" >&2; exit 1; }; done
COUNT_BIG=${COUNT_BIG:-100}

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/small" "$WORK/big" "$WORK/out"
gm convert -size 1024x768 plasma:fractal -quality 85 "$WORK/one.jpg"
gm convert -size 3000x2000 plasma:fractal -quality 90 "$WORK/big.jpg"
for i in $(seq 1 1000); do cp "$WORK/one.jpg" "$WORK/small/p$i.jpg"; done
for i in $(seq 1 "$COUNT_BIG"); do cp "$WORK/big.jpg" "$WORK/big/b$i.jpg"; done

line() {  # NAME JSON PEERNAME: hyperfine results 0 = peer, 1 = ours
  python3 - "$@" <<'PY'
import json, sys
name, path, peer = sys.argv[1:4]
r = json.load(open(path))['results']
print(f"{name} ours={r[1]['mean']:.3f} {peer}={r[0]['mean']:.3f} ratio={r[1]['mean'] / r[0]['mean']:.2f}")
PY
}

hyperfine -N --runs 5 --prepare "rm -rf $WORK/out && mkdir $WORK/out" --export-json "$WORK/copy.json" \
  "cp -r $WORK/small/. $WORK/out/" "$FILECMD copy $WORK/small $WORK/out" >&2
line copy_1000_jpegs "$WORK/copy.json" cp

hyperfine --runs 3 --prepare "rm -rf $WORK/out && mkdir $WORK/out" --export-json "$WORK/vips.json" \
  "for f in $WORK/big/*.jpg; do b=\$(basename \$f .jpg); vips copy \$f $WORK/out/\$b.bmp; done" \
  "$FILECMD convert $WORK/big $WORK/out" >&2
line convert_${COUNT_BIG}_jpegs_bmp "$WORK/vips.json" vips
hyperfine --runs 3 --prepare "rm -rf $WORK/out && mkdir $WORK/out" --export-json "$WORK/gm.json" \
  "for f in $WORK/big/*.jpg; do b=\$(basename \$f .jpg); gm convert \$f BMP3:$WORK/out/\$b.bmp; done" \
  "$FILECMD convert $WORK/big $WORK/out" >&2
line convert_${COUNT_BIG}_jpegs_bmp "$WORK/gm.json" gm
