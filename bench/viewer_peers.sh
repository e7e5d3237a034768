#!/usr/bin/env bash
# The viewer opened on a big JPEG, and its memory over a folder of them, one line per comparison:
#
#   NAME ours=VALUE PEER=VALUE ratio=OURS/PEER
#
#   viewer_open_6000x4000_WxH   the click that opens the viewer (at W x H) on a 6000 x 4000 JPEG to
#                               its first frame painted (viewerbench's own figure, median of RUNS)
#                               against a full djpeg of the same file (its run less its run on a
#                               16 x 16 JPEG, which takes its start-up away)
#   viewer_memory_10x24MP       peak resident memory in MiB (/usr/bin/time -v) of the viewer stepping
#                               through ten 6000 x 4000 JPEGs, less the peak of the same walk over
#                               ten 16 x 16 JPEGs (the program itself), against the picture memory
#                               budget plus one picture (MEMORY_BUDGET_MIB, default 256)
#
# Usage: bench/viewer_peers.sh [BUILD_DIR]   (a full build with -DORV_BENCH=ON, Release)
# Environment: RUNS (>= 5), MEMORY_BUDGET_MIB.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${1:-${BUILD_DIR:-$root/build}}"
vb="$build/bench/viewerbench"
if [ ! -x "$vb" ]; then
  echo "viewer_peers: no $vb (a full build with -DORV_BENCH=ON is needed)" >&2
  exit 1
fi
runs="${RUNS:-5}"
[ "$runs" -ge 5 ] 2>/dev/null || runs=5
budget="${MEMORY_BUDGET_MIB:-256}"
export QT_QPA_PLATFORM=offscreen

work="$(mktemp -d "${TMPDIR:-/tmp}/orv-viewer-peers.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/open" "$work/ten" "$work/tiny"
"$vb" make "$work/open/big.jpg" 6000 4000
"$vb" make "$work/tiny.jpg" 16 16
for i in 01 02 03 04 05 06 07 08 09 10; do
  cp "$work/open/big.jpg" "$work/ten/p$i.jpg"
  cp "$work/tiny.jpg" "$work/tiny/p$i.jpg"
done

python3 - "$runs" "$vb" "$work" <<'PYEOF'
import re, shutil, statistics, subprocess, sys, time
runs, vb, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]

def wall(cmd):
    t0 = time.perf_counter()
    p = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    t1 = time.perf_counter()
    if p.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(cmd), p.stderr.decode(errors="replace")[-300:]))
    return t1 - t0, p.stderr.decode(errors="replace")

def ours(size):
    _, err = wall([vb, "open", work + "/open/big.jpg", size])
    return float(re.search(r"compute ([0-9.]+)", err).group(1))

def djpeg():
    return wall(["djpeg", "-outfile", "/dev/null", work + "/open/big.jpg"])[0] - \
        wall(["djpeg", "-outfile", "/dev/null", work + "/tiny.jpg"])[0]

if shutil.which("djpeg"):
    for size in ("1920x1080", "1280x800"):
        ours(size); djpeg()
        a, b = [], []
        for _ in range(runs):
            a.append(ours(size))
            b.append(djpeg())
        o, p = statistics.median(a), statistics.median(b)
        print("viewer_open_6000x4000_%s ours=%.4f djpeg=%.4f ratio=%.2f" % (size, o, p, o / p), flush=True)
else:
    print("viewer_peers: viewer_open skipped: djpeg not installed", file=sys.stderr)
PYEOF

# ---- memory over ten 24 MP pictures ----------------------------------------------------------
if [ ! -x /usr/bin/time ]; then
  echo "viewer_peers: viewer_memory_10x24MP skipped: /usr/bin/time not installed" >&2
  exit 0
fi
peak() {  # folder -> peak resident KiB of a walk through it
  /usr/bin/time -v "$vb" walk "$1" "$budget" 2>"$work/time.txt" >"$work/walk.txt"
  cat "$work/walk.txt" >&2
  sed -n 's/.*Maximum resident set size (kbytes): *//p' "$work/time.txt"
}
big_kib="$(peak "$work/ten")"
base_kib="$(peak "$work/tiny")"
python3 - "$big_kib" "$base_kib" "$budget" <<'PYEOF'
import sys
big, base, budget = int(sys.argv[1]) / 1024, int(sys.argv[2]) / 1024, float(sys.argv[3])
picture = 6000 * 4000 * 4 / 2**20
limit = budget + picture
print("viewer_memory_10x24MP ours=%.1f budget_plus_one_picture=%.1f ratio=%.2f" % (big - base, limit, (big - base) / limit))
print("viewer_peers: peak %.1f MiB over the big pictures, %.1f MiB over tiny ones; budget %.0f MiB, one picture %.1f MiB"
      % (big, base, budget, picture), file=sys.stderr)
PYEOF
