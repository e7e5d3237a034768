#!/usr/bin/env bash
# The browser and the viewer as a user feels them, beside peer programs, one line per comparison:
#
#   NAME ours=SECONDS PEER=SECONDS ratio=OURS/PEER
#
# SECONDS is the median of RUNS (default 5) alternating runs, after one warm-up run of each.
#   select_6000x4000_preview   selecting a 6000 x 4000 JPEG in the list until its preview is painted
#                              (browserbench's own figure) against vipsthumbnail -s 1000 of it
#   viewer_next_6000x4000      the wait after "next" in the viewer at one step a second over
#                              6000 x 4000 JPEGs (median of 3 steps) against djpeg of one of them
#   details_2000_jpegs         a 2 000-picture folder listed with every entry's details filled
#                              against gm identify -ping over the same files; and the same as
#                              whole runs (details_2000_jpegs_whole_run)
#   startup_first_preview      the program's start on a folder until its first preview is painted,
#                              from the process's start to the paint, against minwindow (the
#                              smallest Qt window program) from its start to its first paint; and
#                              the same as whole runs, exit included (startup_first_preview_whole_run)
# The first three compare the work itself: ours is timed by browserbench inside its run, the
# peer's is its run on the real input less its run on a tiny one (a 16 x 16 JPEG, one 640 x 480
# file for gm), which takes its own start-up away. The other two compare whole runs.
#
# Usage: bench/browser_peers.sh [BUILD_DIR]   (a full build with -DORV_BENCH=ON, Release)
# Environment: RUNS (>= 5); PICTURES, a folder holding big420.jpg (vs-peers.sh sets it), else the
# picture is made here with Pillow or GraphicsMagick.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${1:-${BUILD_DIR:-$root/build}}"
bb="$build/bench/browserbench"
minwin="$build/bench/minwindow"
if [ ! -x "$bb" ] || [ ! -x "$minwin" ]; then
  echo "browser_peers: no $bb or $minwin (a full build with -DORV_BENCH=ON is needed)" >&2
  exit 1
fi
runs="${RUNS:-5}"
[ "$runs" -ge 5 ] 2>/dev/null || runs=5
export QT_QPA_PLATFORM=offscreen

work="$(mktemp -d "${TMPDIR:-/tmp}/orv-browser-peers.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sel" "$work/seq" "$work/many"

have() { command -v "$1" >/dev/null 2>&1; }

# ---- pictures --------------------------------------------------------------------------------
big="$work/sel/big.jpg"
if [ -n "${PICTURES:-}" ] && [ -f "$PICTURES/big420.jpg" ]; then
  cp "$PICTURES/big420.jpg" "$big"
elif pil_py="$(for p in python3 /usr/bin/python3; do "$p" -c 'import PIL' 2>/dev/null && { echo "$p"; break; }; done)" &&
  [ -n "$pil_py" ]; then
  "$pil_py" - "$big" <<'PYEOF'
import sys
from PIL import Image, ImageChops
w, h = 6000, 4000
g = Image.linear_gradient("L").resize((w, h))
r = Image.radial_gradient("L").resize((w, h))
m = Image.effect_mandelbrot((w, h), (-2.2, -1.4, 1.0, 1.4), 64)
n = Image.effect_noise((w, h), 24)
Image.merge("RGB", (ImageChops.add(g, m, 2), ImageChops.add(r, n, 2), ImageChops.add(m, n, 2))).save(
    sys.argv[1], quality=90, subsampling=2)
PYEOF
elif command -v gm >/dev/null 2>&1; then
  gm convert -size 6000x4000 plasma:fractal -quality 90 "$big"
else
  echo "browser_peers: neither Pillow nor GraphicsMagick is installed to make the test picture" >&2
  exit 1
fi
if have gm; then
  gm convert "$big" -resize 16x16! "$work/tiny.jpg"
  gm convert "$big" -resize 640x480! -quality 85 "$work/one.jpg"
elif have convert; then
  convert "$big" -resize 16x16! "$work/tiny.jpg"
  convert "$big" -resize 640x480! -quality 85 "$work/one.jpg"
else
  echo "browser_peers: gm or ImageMagick is needed to make the small pictures" >&2
  exit 1
fi
cp "$work/one.jpg" "$work/sel/small.jpg"
for i in 1 2 3 4 5; do cp "$big" "$work/seq/$i.jpg"; done
for i in $(seq -w 1 2000); do cp "$work/one.jpg" "$work/many/p$i.jpg"; done

# ---- the driver ------------------------------------------------------------------------------
cat >"$work/drive.py" <<'PYEOF'
import json, re, statistics, subprocess, sys, time
runs = int(sys.argv[1])
comparisons = json.load(open(sys.argv[2]))

def wall(cmd):
    t0 = time.perf_counter()
    p = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    t1 = time.perf_counter()
    if p.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(cmd), p.stderr.decode(errors="replace").strip()[-300:]))
    return t1 - t0, p.stderr.decode(errors="replace")

def to_paint(cmd):
    # From the process's start to the paint it reports ("painted-at SECONDS", CLOCK_MONOTONIC).
    t0 = time.clock_gettime(time.CLOCK_MONOTONIC)
    _, err = wall(cmd)
    m = re.search(r"painted-at ([0-9.]+)", err)
    if not m:
        raise RuntimeError("%s printed no paint time" % " ".join(cmd))
    return float(m.group(1)) - t0

def measure(side):
    kind = side["kind"]
    if kind == "process":
        return wall(side["cmd"])[0]
    if kind == "paint":
        return to_paint(side["cmd"])
    if kind == "compute":
        _, err = wall(side["cmd"])
        m = re.search(r"compute ([0-9.]+)", err)
        if not m:
            raise RuntimeError("%s printed no compute time" % " ".join(side["cmd"]))
        return float(m.group(1))
    # "net": the run on the real input less the run on a tiny one (the program's own start-up)
    return wall(side["cmd"])[0] - wall(side["base"])[0]

for c in comparisons:
    ours, peer = [], []
    try:
        measure(c["ours"]); measure(c["peer"])
        for _ in range(runs):
            ours.append(measure(c["ours"]))
            peer.append(measure(c["peer"]))
    except RuntimeError as e:
        print("browser_peers: %s skipped: %s" % (c["name"], e), file=sys.stderr)
        continue
    o, p = statistics.median(ours), statistics.median(peer)
    print("%s ours=%.4f %s=%.4f ratio=%.2f" % (c["name"], o, c["peer_name"], p, o / p if p > 0 else float("inf")),
          flush=True)
PYEOF

W="$work"
list="$work/comparisons.json"
q() { python3 -c 'import json,sys; print(json.dumps(sys.argv[1:]))' "$@"; }
{
  echo "["
  sep=""
  add() {  # name peer_name ours-side-json peer-side-json
    printf '%s{"name": "%s", "peer_name": "%s", "ours": %s, "peer": %s}\n' "$sep" "$1" "$2" "$3" "$4"
    sep=","
  }
  if have vipsthumbnail; then
    add select_6000x4000_preview vipsthumbnail \
      "{\"kind\": \"compute\", \"cmd\": $(q "$bb" select "$W/sel" big.jpg)}" \
      "{\"kind\": \"net\", \"cmd\": $(q vipsthumbnail "$big" -s 1000 -o "$W/vips.jpg"), \"base\": $(q vipsthumbnail "$W/tiny.jpg" -s 1000 -o "$W/vips-tiny.jpg")}"
  else echo "browser_peers: select_6000x4000_preview skipped: vipsthumbnail not installed" >&2; fi
  if have djpeg; then
    add viewer_next_6000x4000 djpeg \
      "{\"kind\": \"compute\", \"cmd\": $(q "$bb" next "$W/seq" 3)}" \
      "{\"kind\": \"net\", \"cmd\": $(q djpeg -outfile /dev/null "$W/seq/1.jpg"), \"base\": $(q djpeg -outfile /dev/null "$W/tiny.jpg")}"
  else echo "browser_peers: viewer_next_6000x4000 skipped: djpeg not installed" >&2; fi
  if have gm; then
    add details_2000_jpegs gm_identify_ping \
      "{\"kind\": \"compute\", \"cmd\": $(q "$bb" details "$W/many")}" \
      "{\"kind\": \"net\", \"cmd\": $(q sh -c 'gm identify -ping "$0"/*.jpg >/dev/null' "$W/many"), \"base\": $(q gm identify -ping "$W/one.jpg")}"
    add details_2000_jpegs_whole_run gm_identify_ping \
      "{\"kind\": \"process\", \"cmd\": $(q "$bb" details "$W/many")}" \
      "{\"kind\": \"process\", \"cmd\": $(q sh -c 'gm identify -ping "$0"/*.jpg >/dev/null' "$W/many")}"
  else echo "browser_peers: details_2000_jpegs skipped: gm not installed" >&2; fi
  add startup_first_preview minwindow \
    "{\"kind\": \"paint\", \"cmd\": $(q "$bb" startup "$W/sel")}" \
    "{\"kind\": \"paint\", \"cmd\": $(q "$minwin")}"
  add startup_first_preview_whole_run minwindow \
    "{\"kind\": \"process\", \"cmd\": $(q "$bb" startup "$W/sel")}" \
    "{\"kind\": \"process\", \"cmd\": $(q "$minwin")}"
  echo "]"
} >"$list"

python3 "$work/drive.py" "$runs" "$list"
