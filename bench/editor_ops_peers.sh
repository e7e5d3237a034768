#!/usr/bin/env bash
# Times the editor operations as whole processes against libvips on the same files in the same run
# and prints one line per case:  NAME ours=SECONDS PEER=SECONDS ratio=OURS/PEER
#   bench/editor_ops_peers.sh [BUILD_DIR] [RUNS]   (default build-ops-bench, 5 runs)
# Each figure is the median wall-clock time of RUNS runs, ours and the peer's alternating. Both
# sides read and write the same binary PPM files, so the file work is part of both figures.
#   lut        6000 x 4000, inverting table: opsbench lut   vs  vips maplut
#   conv-box   1920 x 1080, 15 x 15 box:     opsbench conv  vs  vips conv --precision integer
#   conv-any   1920 x 1080, 15 x 15 matrix of distinct coefficients, the same pair
#   rotate     6000 x 4000 by 30 degrees counter-clockwise: opsbench rotate 300 (tenths, counter-
#              clockwise) vs vips rotate 330 (degrees, clockwise), so both turn the same way.
#              Before timing, both turn a smooth 600 x 400 ramp picture and the results are
#              compared: they must agree within 2 levels on average (the other way round they
#              differ by about 50), else the script stops.
# VIPS_CONCURRENCY (default: libvips' own choice) sets the peer's thread count. Ours splits the
# lookup, the rotation and its PPM reading and writing into bands of rows, one per core, for
# pictures of a few million pixels and more (editor/ops/row_bands.h).
# MEASURE=cpu times user + system seconds instead of the wall clock.
# Needs libvips-tools (scripts/install-deps.sh --bench).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-ops-bench}
RUNS=${2:-5}
if [ ! -x "$BUILD/bench/opsbench" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_CORE_ONLY=ON -DORV_BENCH=ON -DORV_TESTS=OFF
  cmake --build "$BUILD" --target opsbench -j2
fi
OPS=$(realpath "$BUILD/bench/opsbench")
command -v vips >/dev/null || { echo "missing vips (scripts/install-deps.sh --bench)" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$OPS" make 6000 4000 "$WORK/big.ppm"
"$OPS" make 1920 1080 "$WORK/hd.ppm"
"$OPS" mask box "$WORK/box.mat"
"$OPS" mask distinct "$WORK/distinct.mat"
vips identity "$WORK/ident.v"
vips invert "$WORK/ident.v" "$WORK/lut.v"

# Seconds of one run of the command: wall-clock, or user + system time with MEASURE=cpu (steadier
# on a busy machine, where a program with more threads gets a larger share of the wall clock).
MEASURE=${MEASURE:-wall}
# The wall clock comes from bash's microsecond EPOCHREALTIME (time's own figure has only two
# decimals, too coarse for runs of a tenth of a second).
run() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%e %U %S' -o "$WORK/time.txt" "$@" >/dev/null
  local end=$EPOCHREALTIME
  if [ "$MEASURE" = cpu ]; then
    awk '{ printf "%.4f\n", $2 + $3 }' "$WORK/time.txt"
  else
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
  fi
}

median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.4f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# compare NAME PEER -- OUR COMMAND -- PEER COMMAND
compare() {
  local name=$1 peer=$2
  shift 2
  local ours=() theirs=()
  [ "$1" = "--" ] && shift
  while [ "$1" != "--" ]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  local a=() b=()
  for _ in $(seq 1 "$RUNS"); do
    a+=("$(run "${ours[@]}")")
    b+=("$(run "${theirs[@]}")")
  done
  local ma mb
  ma=$(printf '%s\n' "${a[@]}" | median)
  mb=$(printf '%s\n' "${b[@]}" | median)
  printf '%s ours=%s %s=%s ratio=%.3f\n' "$name" "$ma" "$peer" "$mb" "$(awk -v a="$ma" -v b="$mb" 'BEGIN { print a / b }')"
}

compare lut vips-maplut -- "$OPS" lut "$WORK/big.ppm" "$WORK/o1.ppm" -- \
  vips maplut "$WORK/big.ppm" "$WORK/p1.ppm" "$WORK/lut.v"
compare conv-box vips-conv -- "$OPS" conv "$WORK/hd.ppm" "$WORK/o2.ppm" box -- \
  vips conv "$WORK/hd.ppm" "$WORK/p2.ppm" "$WORK/box.mat" --precision integer
compare conv-any vips-conv -- "$OPS" conv "$WORK/hd.ppm" "$WORK/o3.ppm" distinct -- \
  vips conv "$WORK/hd.ppm" "$WORK/p3.ppm" "$WORK/distinct.mat" --precision integer
# The same turn on both sides, checked on a smooth ramp (on the noise picture any sub-pixel
# difference of the sampling would hide the direction).
python3 -c '
import sys
w, h = 600, 400
row = lambda y: bytes(v for x in range(w) for v in (x * 2 // 5, y * 3 // 5, 255 - x * 2 // 5))
open(sys.argv[1], "wb").write(b"P6\n%d %d\n255\n" % (w, h) + b"".join(row(y) for y in range(h)))' "$WORK/ramp.ppm"
"$OPS" rotate "$WORK/ramp.ppm" "$WORK/ramp-ours.ppm" 300
vips rotate "$WORK/ramp.ppm" "$WORK/ramp-vips.ppm" 330
vips subtract "$WORK/ramp-ours.ppm" "$WORK/ramp-vips.ppm" "$WORK/ramp-d.v"
vips abs "$WORK/ramp-d.v" "$WORK/ramp-a.v"
turn_diff=$(vips avg "$WORK/ramp-a.v")
echo "rotate: both turns of the ramp differ by $turn_diff levels on average" >&2
awk -v d="$turn_diff" 'BEGIN { exit !(d <= 2) }' || { echo "rotate: ours and vips turn differently" >&2; exit 1; }
compare rotate vips-rotate -- "$OPS" rotate "$WORK/big.ppm" "$WORK/o4.ppm" 300 -- \
  vips rotate "$WORK/big.ppm" "$WORK/p4.ppm" 330
