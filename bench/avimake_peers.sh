#!/usr/bin/env bash
# Times the AVI maker's writing loop (bench/avimake) against ffmpeg on the same pictures in the
# same run: 300 JPEG pictures of 640 x 480 to an MJPEG AVI, ours against
# `ffmpeg -framerate 10 -i %03d.jpg -c:v mjpeg`.                     Aim: ours/ffmpeg <= 1.5.
# A second line times ffmpeg at the quantiser our default quality gives (-q:v 8), the same quality
# as ours, since ffmpeg's default MJPEG rate control writes smaller, coarser frames.
# Prints "NAME ours=SECONDS PEER=SECONDS ratio=OURS/PEER" (hyperfine means of whole runs).
#   bench/avimake_peers.sh [BUILD_DIR]   (default build-bench; configured with -DORV_BENCH=ON)
# Needs hyperfine and ffmpeg (scripts/install-deps.sh --bench). RUNS sets the runs (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-${BUILD_DIR:-build-bench}}
if [ ! -x "$BUILD/bench/avimake" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_CORE_ONLY=ON -DORV_BENCH=ON -DORV_TESTS=OFF
  cmake --build "$BUILD" --target avimake
fi
AVIMAKE=$(realpath "$BUILD/bench/avimake")
for tool in hyperfine ffmpeg; do command -v $tool >/dev/null || { echo "avimake_peers: missing $tool" >&2; exit 1; }; done
RUNS=${RUNS:-5}

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/src"
ffmpeg -v error -f lavfi -i testsrc2=size=640x480:rate=10 -frames:v 300 -q:v 3 "$WORK/src/%03d.jpg"

compare() {  # NAME PEER-OPTIONS
  hyperfine -N --runs "$RUNS" --warmup 1 --export-json "$WORK/avi.json" \
    "ffmpeg -v error -y -framerate 10 -i $WORK/src/%03d.jpg -c:v mjpeg $2 $WORK/peer.avi" \
    "$AVIMAKE $WORK/src $WORK/ours.avi MJPG 640 480 100" >&2
  python3 - "$1" "$WORK/avi.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[2]))['results']
print(f"{sys.argv[1]} ours={r[1]['mean']:.3f} ffmpeg={r[0]['mean']:.3f} ratio={r[1]['mean'] / r[0]['mean']:.2f}")
PY
}
compare avi_mjpeg_300x640x480 ""
compare avi_mjpeg_300x640x480_q8 "-q:v 8"
