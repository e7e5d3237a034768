#!/usr/bin/env bash
# Times imgbench against the peer programs installed on this machine, alternating the runs, and
# prints one line per comparison:
#
#   NAME ours=SECONDS PEER=SECONDS ratio=OURS/PEER
#
# SECONDS is the median of RUNS (default 5, at least 5) alternating runs. A comparison is either
# whole process against whole process (wall clock of each program run) or compute-only against
# compute-only (imgbench's own "--time" figure against the peer timed inside its own process);
# never one against the other. Peers that are not installed are skipped with a message.
# Afterwards every other bench/*_peers.sh is run with the same settings; those print the same
# line format.
#
# Usage: bench/vs-peers.sh [BUILD_DIR]
#   BUILD_DIR  a build configured with -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release (default: build;
#              the first build*/ holding bench/imgbench when that has none)
# Environment: RUNS (>= 5), KEEP_PICTURES=1 keeps the generated pictures' folder.
# Install the peers with scripts/install-deps.sh --bench.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${1:-}"
if [ -z "$build" ]; then
  build="$root/build"
  if [ ! -x "$build/bench/imgbench" ]; then
    for d in "$root"/build*/; do
      if [ -x "$d/bench/imgbench" ]; then build="${d%/}"; break; fi
    done
  fi
fi
imgbench="$build/bench/imgbench"
if [ ! -x "$imgbench" ]; then
  echo "vs-peers: no imgbench in $build/bench (configure with -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release)" >&2
  exit 1
fi
runs="${RUNS:-5}"
[ "$runs" -ge 5 ] 2>/dev/null || runs=5
export RUNS="$runs" BUILD_DIR="$build" IMGBENCH="$imgbench"

# A Python with Pillow times Pillow and drives the runs; any Python 3 drives them without it.
py=""
pil_py=""
for p in python3 /usr/bin/python3; do
  command -v "$p" >/dev/null 2>&1 || continue
  [ -z "$py" ] && py="$p"
  if "$p" -c "import PIL" 2>/dev/null; then pil_py="$p"; break; fi
done
if [ -z "$py" ]; then
  echo "vs-peers: python3 is needed to drive the runs" >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/orv-peers.XXXXXX")"
if [ "${KEEP_PICTURES:-0}" != 1 ]; then trap 'rm -rf "$work"' EXIT; fi
export PICTURES="$work"

# ---- test pictures: 6000 x 4000 (BMP, JPEG 4:4:4 and 4:2:0) and 1920 x 1080 (BMP) ----------
echo "vs-peers: making test pictures in $work" >&2
if [ -n "$pil_py" ]; then
  "$pil_py" - "$work" <<'PYEOF'
import sys
from PIL import Image, ImageChops
out = sys.argv[1]
def picture(w, h):
    # Smooth gradients, fractal detail and some noise: content a camera might give.
    g = Image.linear_gradient("L").resize((w, h))
    r = Image.radial_gradient("L").resize((w, h))
    m = Image.effect_mandelbrot((w, h), (-2.2, -1.4, 1.0, 1.4), 64)
    n = Image.effect_noise((w, h), 24)
    return Image.merge("RGB", (ImageChops.add(g, m, 2), ImageChops.add(r, n, 2), ImageChops.add(m, n, 2)))
big = picture(6000, 4000)
big.save(out + "/big.bmp")
big.save(out + "/big444.jpg", quality=90, subsampling=0)
big.save(out + "/big420.jpg", quality=90, subsampling=2)
picture(1920, 1080).save(out + "/hd.bmp")
PYEOF
elif command -v convert >/dev/null 2>&1; then
  convert -size 6000x4000 -seed 1 plasma:fractal -attenuate 0.3 +noise Gaussian -type TrueColor "BMP3:$work/big.bmp"
  convert "$work/big.bmp" -quality 90 -sampling-factor 1x1 "$work/big444.jpg"
  convert "$work/big.bmp" -quality 90 -sampling-factor 2x2 "$work/big420.jpg"
  convert "$work/big.bmp" -resize 1920x1080! -type TrueColor "BMP3:$work/hd.bmp"
else
  echo "vs-peers: neither Pillow nor ImageMagick is installed to make the test pictures" >&2
  exit 1
fi

# ---- the Pillow side: compute-only, timed inside the Python process ---------------------------
cat >"$work/pil_time.py" <<'PYEOF'
import sys, time
from PIL import Image
op, path = sys.argv[1], sys.argv[2]
im = Image.open(path)
im.load()
t0 = time.perf_counter()
if op == "reduce":
    out = im.reduce(int(sys.argv[3]))
elif op == "resize":
    out = im.resize((int(sys.argv[3]), int(sys.argv[4])), Image.BILINEAR)
else:
    raise SystemExit("unknown operation " + op)
t1 = time.perf_counter()
sys.stderr.write("compute %.6f\n" % (t1 - t0))
PYEOF

# ---- the driver: alternating runs, medians, one line per comparison ---------------------------
cat >"$work/drive.py" <<'PYEOF'
import json, re, statistics, subprocess, sys, time
runs = int(sys.argv[1])
comparisons = json.load(open(sys.argv[2]))

def run(cmd, mode):
    t0 = time.perf_counter()
    p = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    t1 = time.perf_counter()
    if p.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(cmd), p.stderr.decode(errors="replace").strip()))
    if mode == "process":
        return t1 - t0
    m = re.search(r"compute ([0-9.]+)", p.stderr.decode(errors="replace"))
    if not m:
        raise RuntimeError("%s printed no compute time" % " ".join(cmd))
    return float(m.group(1))

for c in comparisons:
    ours, peer = [], []
    try:
        run(c["ours"], c["mode"]); run(c["peer"], c["mode"])  # warm the page cache once
        for _ in range(runs):
            ours.append(run(c["ours"], c["mode"]))
            peer.append(run(c["peer"], c["mode"]))
    except RuntimeError as e:
        print("vs-peers: %s skipped: %s" % (c["name"], e), file=sys.stderr)
        continue
    o, p = statistics.median(ours), statistics.median(peer)
    print("%s ours=%.4f %s=%.4f ratio=%.2f" % (c["name"], o, c["peer_name"], p, o / p if p > 0 else float("inf")),
          flush=True)
PYEOF

have() { command -v "$1" >/dev/null 2>&1; }
skip() { echo "vs-peers: $1 skipped: $2 not installed" >&2; }

W="$work"
list="$work/comparisons.json"
{
  echo "["
  sep=""
  add() {  # name mode peer_name ours-json peer-json
    printf '%s{"name": "%s", "mode": "%s", "peer_name": "%s", "ours": %s, "peer": %s}\n' "$sep" "$1" "$2" "$3" "$4" "$5"
    sep=","
  }
  q() { "$py" -c 'import json,sys; print(json.dumps(sys.argv[1:]))' "$@"; }

  # Decoding: whole process against whole process.
  if have djpeg; then
    add jpeg444_decode process djpeg "$(q "$imgbench" decode "$W/big444.jpg")" "$(q djpeg -outfile /dev/null "$W/big444.jpg")"
    add jpeg420_decode process djpeg "$(q "$imgbench" decode "$W/big420.jpg")" "$(q djpeg -outfile /dev/null "$W/big420.jpg")"
  else skip "jpeg decode" djpeg; fi
  add bmp24_read process cat "$(q "$imgbench" decode "$W/big.bmp")" "$(q cat "$W/big.bmp")"

  # Resampling: compute-only against Pillow timed in its own process.
  if [ -n "$pil_py" ]; then
    add shrink_6000x4000_to_300x200 compute pillow_reduce20 "$(q "$imgbench" --time shrink "$W/big.bmp" 300 200)" \
      "$(q "$pil_py" "$W/pil_time.py" reduce "$W/big.bmp" 20)"
    add halve_6000x4000 compute pillow_reduce2 "$(q "$imgbench" --time halve "$W/big.bmp")" \
      "$(q "$pil_py" "$W/pil_time.py" reduce "$W/big.bmp" 2)"
    add enlarge_1920x1080_to_3840x2160 compute pillow_bilinear "$(q "$imgbench" --time enlarge "$W/hd.bmp" 3840 2160)" \
      "$(q "$pil_py" "$W/pil_time.py" resize "$W/hd.bmp" 3840 2160)"
    add enlarge_1920x1080_to_3841x2161 compute pillow_bilinear "$(q "$imgbench" --time enlarge "$W/hd.bmp" 3841 2161)" \
      "$(q "$pil_py" "$W/pil_time.py" resize "$W/hd.bmp" 3841 2161)"
  else skip "Pillow comparisons" "Pillow (python3-pil)"; fi

  # Rectangle kernels over 24 Mpixels: compute-only against memcpy of the same bytes.
  for k in copy blend adjust; do
    add "${k}_24mpix" compute memcpy "$(q "$imgbench" --time "$k" 6000 4000)" "$(q "$imgbench" --time memcpy 6000 4000)"
  done

  # Whole frames of the picture box after a jump (1920 x 1080 display, 6000 x 4000 picture) against
  # a memcpy of the display buffer, and the byte lookup over 24 Mpixels against a memcpy of the same
  # bytes: compute-only, in the form the program picks and then in each form the processor runs.
  for form in "" plain sse2 avx2 avx512; do
    suffix="${form:+_$form}"
    formArg=()
    [ -n "$form" ] && formArg=(--form "$form")
    add "frame_zoom1_smooth$suffix" compute memcpy "$(q "$imgbench" --time "${formArg[@]}" frame 1 smooth)" \
      "$(q "$imgbench" --time framecopy)"
    add "frame_zoom2_smooth$suffix" compute memcpy "$(q "$imgbench" --time "${formArg[@]}" frame 2 smooth)" \
      "$(q "$imgbench" --time framecopy)"
    add "frame_zoom3_smooth$suffix" compute memcpy "$(q "$imgbench" --time "${formArg[@]}" frame 3 smooth)" \
      "$(q "$imgbench" --time framecopy)"
    add "frame_zoom3_blocky$suffix" compute memcpy "$(q "$imgbench" --time "${formArg[@]}" frame 3 blocky)" \
      "$(q "$imgbench" --time framecopy)"
    add "lut_24mpix$suffix" compute memcpy "$(q "$imgbench" --time "${formArg[@]}" lut 6000 4000)" \
      "$(q "$imgbench" --time memcpy 6000 4000)"
  done

  # Whole thumbnail runs (decode, reduce, write) beside the thumbnailers, whole process.
  if have vipsthumbnail; then
    add fit_jpeg420_300x200 process vipsthumbnail "$(q "$imgbench" fit "$W/big420.jpg" 300 200 "$W/ours.bmp")" \
      "$(q vipsthumbnail "$W/big420.jpg" -s 300x200 -o "$W/vips.ppm")"
  else skip "vipsthumbnail comparison" vipsthumbnail; fi
  if have convert; then
    add fit_jpeg420_300x200 process imagemagick "$(q "$imgbench" fit "$W/big420.jpg" 300 200 "$W/ours.bmp")" \
      "$(q convert "$W/big420.jpg" -resize 300x200 "$W/im.ppm")"
  else skip "ImageMagick comparison" convert; fi
  if have gm; then
    add fit_jpeg420_300x200 process graphicsmagick "$(q "$imgbench" fit "$W/big420.jpg" 300 200 "$W/ours.bmp")" \
      "$(q gm convert "$W/big420.jpg" -resize 300x200 "$W/gm.ppm")"
  else skip "GraphicsMagick comparison" gm; fi
  echo "]"
} >"$list"

"$py" "$work/drive.py" "$runs" "$list"

# ---- the other engineers' comparisons ----------------------------------------------------------
for s in "$here"/*_peers.sh; do
  [ -e "$s" ] || continue
  echo "vs-peers: running $(basename "$s")" >&2
  bash "$s" "$build" || echo "vs-peers: $(basename "$s") failed" >&2
done
