#!/usr/bin/env bash
# The reduced JPEG decode (the viewer's first frame, the browser's preview) beside djpeg, one line
# per comparison:
#
#   NAME ours=SECONDS PEER=SECONDS ratio=OURS/PEER
#
#   jpegSS_scaled_1_N          LoadJpegScaled at 1/N on both cores (jpegscale's own figure, the
#                              median of RUNS in one process) against djpeg -scale 1/N of the file
#                              (its run less its run on a 16 x 16 JPEG, which takes its start-up away)
#   jpegSS_scaled_1_N_vs_full  the same decode against a full djpeg of the file
#   jpegSS_huffman_1_8         our Huffman decoder alone on one core against libjpeg-turbo's, both
#                              at 1/8 under the same inverse DCT and colour conversion (jpegscale
#                              --single against --libjpeg, in-process)
#   jpegSS_cpu_1_N             the processor time of the two-core decode at 1/N (both threads)
#                              against our decoder alone on one core (--single): what splitting the
#                              work costs in all
# SS is the chroma sampling (444, 420). On stderr, each of our runs also tells its processor time
# and the calling thread's share of it: on a machine whose two cores are busy with other work the
# wall clock cannot show what the second core saves, the share can.
#
# Usage: bench/jpeg_scaled_peers.sh [BUILD_DIR]   (configured with -DORV_BENCH=ON, Release)
# Environment: RUNS (>= 5); PICTURES, a folder holding big444.jpg / big420.jpg (vs-peers.sh sets
# it), else 6000 x 4000 pictures of both samplings are made here with GraphicsMagick.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${1:-${BUILD_DIR:-$root/build}}"
js="$build/bench/jpegscale"
if [ ! -x "$js" ]; then
  echo "jpeg_scaled_peers: no $js (a build with -DORV_BENCH=ON is needed)" >&2
  exit 1
fi
if ! command -v djpeg >/dev/null 2>&1; then
  echo "jpeg_scaled_peers: skipped: djpeg not installed" >&2
  exit 0
fi
runs="${RUNS:-5}"
[ "$runs" -ge 5 ] 2>/dev/null || runs=5

work="$(mktemp -d "${TMPDIR:-/tmp}/orv-jpeg-scaled.XXXXXX")"
trap 'rm -rf "$work"' EXIT
files=()
for s in 444 420; do
  if [ -n "${PICTURES:-}" ] && [ -f "$PICTURES/big$s.jpg" ]; then files+=("$PICTURES/big$s.jpg"); fi
done
if [ "${#files[@]}" -eq 0 ]; then
  if ! command -v gm >/dev/null 2>&1; then
    echo "jpeg_scaled_peers: GraphicsMagick is needed to make the test picture" >&2
    exit 1
  fi
  # The 4:4:4 one is the picture bench/browser_peers.sh previews.
  gm convert -size 6000x4000 plasma:fractal -quality 90 -sampling-factor 1x1 "$work/big444.jpg"
  gm convert -size 6000x4000 plasma:fractal -quality 90 -sampling-factor 2x2 "$work/big420.jpg"
  files+=("$work/big444.jpg" "$work/big420.jpg")
fi
gm convert "${files[0]}" -resize 16x16! "$work/tiny.jpg" 2>/dev/null ||
  djpeg -scale 1/8 "${files[0]}" | cjpeg >"$work/tiny.jpg"

python3 - "$runs" "$js" "$work/tiny.jpg" "${files[@]}" <<'PYEOF'
import os, re, statistics, subprocess, sys, time
runs, js, tiny, files = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]

def wall(cmd):
    t0 = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - t0

def djpeg(args, f):
    wall(["djpeg"] + args + ["-outfile", "/dev/null", f])
    a = [wall(["djpeg"] + args + ["-outfile", "/dev/null", f]) for _ in range(runs)]
    b = [wall(["djpeg"] + args + ["-outfile", "/dev/null", tiny]) for _ in range(runs)]
    return statistics.median(a) - statistics.median(b)

def ours(mode, f, d):
    p = subprocess.run([js, "--runs", str(runs)] + mode + [f, str(d)], capture_output=True, text=True, check=True)
    m = re.search(r"compute ([0-9.]+) min ([0-9.]+) cpu ([0-9.]+) calling_thread_cpu ([0-9.]+)", p.stderr)
    print("jpeg_scaled_peers: %s 1/%d %s: median %s min %s cpu %s calling thread %s; %s"
          % (os.path.basename(f), d, " ".join(mode) or "two cores", *m.groups(), p.stdout.strip()),
          file=sys.stderr, flush=True)
    return float(m.group(1)), float(m.group(3))

for f in files:
    tag = "jpeg" + re.sub(r"\D", "", os.path.basename(f))
    full = djpeg([], f)
    for d in (2, 4, 8):
        o, cpu = ours([], f, d)
        peer = djpeg(["-scale", "1/%d" % d], f)
        print("%s_scaled_1_%d ours=%.4f djpeg_scale=%.4f ratio=%.2f" % (tag, d, o, peer, o / peer), flush=True)
        print("%s_scaled_1_%d_vs_full ours=%.4f djpeg_full=%.4f ratio=%.2f" % (tag, d, o, full, o / full), flush=True)
        one = ours(["--single"], f, d)[1]
        print("%s_cpu_1_%d ours=%.4f single_core=%.4f ratio=%.2f" % (tag, d, cpu, one, cpu / one), flush=True)
    single, lib = ours(["--single"], f, 8)[0], ours(["--libjpeg"], f, 8)[0]
    print("%s_huffman_1_8 ours=%.4f libjpeg=%.4f ratio=%.2f" % (tag, single, lib, single / lib), flush=True)
PYEOF
