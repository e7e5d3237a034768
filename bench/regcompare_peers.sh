#!/usr/bin/env bash
# Times the registry export comparison against diff and prints, like bench/vs-peers.sh:
#
#   NAME ours=SECONDS PEER=SECONDS ratio=OURS/PEER mb_per_second=MB
#
#   reg_compare  regcompare on two generated exports of SECTIONS sections (default 200000; three
#                values each), the new one in shuffled order with 1% of the sections changed, 0.5%
#                deleted and 0.5% added, against `diff` of the same two files; whole process against
#                whole process, median of RUNS (>= 5) alternating runs. MB is the size of both
#                exports over our median time.
#
# Usage: bench/regcompare_peers.sh [BUILD_DIR]   (BUILD_DIR configured with -DORV_BENCH=ON, Release;
# default $BUILD_DIR or build). Environment: RUNS (>= 5), SECTIONS.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${1:-${BUILD_DIR:-$root/build}}"
runs="${RUNS:-5}"
[ "$runs" -ge 5 ] 2>/dev/null || runs=5
sections="${SECTIONS:-200000}"
regcompare="$build/bench/regcompare"
if [ ! -x "$regcompare" ] || ! command -v diff >/dev/null 2>&1; then
  echo "regcompare_peers: no $regcompare or no diff; reg_compare skipped" >&2
  exit 0
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/orv-reg-peers.XXXXXX")"
trap 'rm -rf "$work"' EXIT

python3 - "$runs" "$regcompare" "$work" "$sections" <<'PY'
import os, random, statistics, subprocess, sys, time
runs, regcompare, work, sections = int(sys.argv[1]), sys.argv[2], sys.argv[3], int(sys.argv[4])
rng = random.Random(12363)

def section(i, variant=0):
    key = f"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor{i % 97}\\Product{i}\\Settings]"
    return [key, f'"Path"="C:\\\\Program Files\\\\Product{i}\\\\bin"',
            f'"Version"=dword:{(i * 7 + variant) & 0xFFFFFFFF:08x}',
            f'"Flags"=hex:{i & 255:02x},{variant:02x},00,01', ""]

old = [section(i) for i in range(sections)]
new = []
for i in range(sections):
    r = rng.random()
    if r < 0.005:
        continue  # deleted
    new.append(section(i, 1) if r < 0.015 else section(i))
new += [section(sections + i) for i in range(sections // 200)]  # added
rng.shuffle(new)

def write(path, blocks):
    with open(path, "w", newline="") as f:
        f.write("REGEDIT4\r\n\r\n")
        for b in blocks:
            f.write("\r\n".join(b) + "\r\n")

old_path, new_path = os.path.join(work, "old.reg"), os.path.join(work, "new.reg")
write(old_path, old)
write(new_path, new)
report = os.path.join(work, "report.txt")
size = os.path.getsize(old_path) + os.path.getsize(new_path)

def timed(cmd, ok=(0,)):
    with open("/dev/null", "wb") as null:
        t = time.perf_counter()
        rc = subprocess.run(cmd, stdout=null).returncode
        if rc not in ok:
            raise SystemExit(f"regcompare_peers: {cmd[0]} failed ({rc})")
        return time.perf_counter() - t

ours, peer = [], []
for _ in range(runs):
    ours.append(timed([regcompare, old_path, new_path, report]))
    peer.append(timed(["diff", old_path, new_path], ok=(0, 1)))
o, p = statistics.median(ours), statistics.median(peer)
print(f"reg_compare ours={o:.4f} diff={p:.4f} ratio={o / p:.3f} mb_per_second={size / o / 1e6:.1f}")
PY
