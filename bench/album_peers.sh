#!/usr/bin/env bash
# The HTML album beside vipsthumbnail, one line per comparison:
#
#   NAME ours=SECONDS PEER=SECONDS ratio=OURS/PEER
#
# SECONDS is the median of RUNS (default 5) alternating whole runs, after one warm-up run of each.
#   album_500_pictures   bench/album making the album of 500 JPEGs of 3000 x 2000 (128 x 96
#                        thumbnails framed in 3D, pages, slideshow page) against vipsthumbnail
#                        making 128 x 96 thumbnails of the same files in one run
# Both programs may use both cores: vipsthumbnail runs its own worker threads, the album its
# decoder and resampler as they are.
#
# Usage: bench/album_peers.sh [BUILD_DIR]   (a build with -DORV_BENCH=ON, Release)
# Environment: RUNS (>= 5), COUNT (pictures, default 500).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${1:-${BUILD_DIR:-$root/build}}"
ab="$build/bench/album"
if [ ! -x "$ab" ]; then
  echo "album_peers: no $ab (a build with -DORV_BENCH=ON is needed)" >&2
  exit 1
fi
if ! command -v vipsthumbnail >/dev/null 2>&1; then
  echo "album_peers: vipsthumbnail is not installed (scripts/install-deps.sh --bench); skipped" >&2
  exit 0
fi
runs="${RUNS:-5}"
[ "$runs" -ge 5 ] 2>/dev/null || runs=5
count="${COUNT:-500}"

work="$(mktemp -d "${TMPDIR:-/tmp}/orv-album-peers.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pics" "$work/album" "$work/thumbs"

# One camera-like 3000 x 2000 JPEG, copied under COUNT names.
one="$work/one.jpg"
if [ -n "${PICTURES:-}" ] && [ -f "$PICTURES/big420.jpg" ] && command -v vips >/dev/null 2>&1; then
  vips resize "$PICTURES/big420.jpg" "$one[Q=90]" 0.5
elif command -v vips >/dev/null 2>&1; then
  vips gaussnoise "$work/noise.v" 3000 2000 --sigma 40 --mean 128
  vips bandjoin "$work/noise.v $work/noise.v $work/noise.v" "$work/rgb.v"
  vips gaussblur "$work/rgb.v" "$work/blur.v" 2
  vips cast "$work/blur.v" "$one[Q=90]" uchar
else
  echo "album_peers: vips is needed to make the test picture" >&2
  exit 1
fi
for i in $(seq -w 1 "$count"); do cp "$one" "$work/pics/p$i.jpg"; done

python3 - "$runs" "$work" "$ab" <<'PYEOF'
import os, statistics, subprocess, sys, time, glob
runs, work, ab = int(sys.argv[1]), sys.argv[2], sys.argv[3]
pics = sorted(glob.glob(os.path.join(work, "pics", "*.jpg")))
def ours():
    subprocess.run([ab, os.path.join(work, "album"), os.path.join(work, "pics")], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
def peer():
    subprocess.run(["vipsthumbnail", "-s", "128x96", "-o", os.path.join(work, "thumbs", "TN_%s.jpg")] + pics,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
def timed(f):
    t = time.perf_counter(); f(); return time.perf_counter() - t
ours(); peer()
a, b = [], []
for _ in range(runs):
    a.append(timed(ours)); b.append(timed(peer))
o, p = statistics.median(a), statistics.median(b)
print(f"album_{len(pics)}_pictures ours={o:.3f} vipsthumbnail={p:.3f} ratio={o / p:.2f}")
PYEOF
