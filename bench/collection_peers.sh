#!/usr/bin/env bash
# The collection's add dialog beside vipsthumbnail, one line per comparison:
#
#   NAME ours=SECONDS PEER=SECONDS ratio=OURS/PEER
#
# SECONDS is the median of RUNS (default 5) alternating whole runs, after one warm-up run of each.
#   coll_add_500_shortcuts   collbench adding 500 JPEGs of 3000 x 2000 as shortcut entries through
#                            the add dialog (offscreen, preview on) against vipsthumbnail making
#                            80 x 60 thumbnails of the same files in one run
#
# Usage: bench/collection_peers.sh [BUILD_DIR]   (a full build with -DORV_BENCH=ON, Release)
# Environment: RUNS (>= 5), COUNT (pictures, default 500).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${1:-${BUILD_DIR:-$root/build}}"
cb="$build/bench/collbench"
if [ ! -x "$cb" ]; then
  echo "collection_peers: no $cb (a full build with -DORV_BENCH=ON is needed)" >&2
  exit 1
fi
if ! command -v vipsthumbnail >/dev/null 2>&1; then
  echo "collection_peers: vipsthumbnail is not installed (scripts/install-deps.sh --bench); skipped" >&2
  exit 0
fi
runs="${RUNS:-5}"
[ "$runs" -ge 5 ] 2>/dev/null || runs=5
count="${COUNT:-500}"
export QT_QPA_PLATFORM=offscreen

work="$(mktemp -d "${TMPDIR:-/tmp}/orv-coll-peers.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pics" "$work/thumbs"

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
  echo "collection_peers: vips is needed to make the test picture" >&2
  exit 1
fi
for i in $(seq -w 1 "$count"); do cp "$one" "$work/pics/p$i.jpg"; done

python3 - "$runs" "$work" "$cb" <<'PYEOF'
import os, statistics, subprocess, sys, time, glob
runs, work, cb = int(sys.argv[1]), sys.argv[2], sys.argv[3]
pics = sorted(glob.glob(os.path.join(work, "pics", "*.jpg")))
env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
def ours():
    subprocess.run([cb, "add", os.path.join(work, "pics")], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
def peer():
    subprocess.run(["vipsthumbnail", "-s", "80x60", "-o", os.path.join(work, "thumbs", "%s.jpg")] + pics,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
def timed(f):
    t = time.perf_counter(); f(); return time.perf_counter() - t
ours(); peer()
a, b = [], []
for _ in range(runs):
    a.append(timed(ours)); b.append(timed(peer))
o, p = statistics.median(a), statistics.median(b)
print(f"coll_add_{len(pics)}_shortcuts ours={o:.3f} vipsthumbnail={p:.3f} ratio={o / p:.2f}")
PYEOF
