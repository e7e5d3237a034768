#!/usr/bin/env bash
# Times the text reader against its peers and prints, like bench/vs-peers.sh:
#
#   NAME ours=SECONDS PEER=SECONDS ratio=OURS/PEER
#
#   koi8_open   textbench opening a 50 MB KOI8-R book (read, split, detect, translate) against
#               iconv -f koi8-r -t cp1251 of the same file; whole process against whole process,
#               median of RUNS (>= 5) alternating runs.
#   scroll_frame  one automatic-scrolling frame (one-pixel shift) against a full repaint of the
#               same page (textframe, offscreen, medians inside the process).
#   contents_scan / find_next_book  the table-of-contents scan (lines per second) and a find-next
#               through the whole larger novel against one 16 ms frame (contentsbench, medians
#               inside the process).
#
# Usage: bench/textreader_peers.sh [BUILD_DIR]   (BUILD_DIR configured with -DORV_BENCH=ON, Release;
# default $BUILD_DIR or build). Environment: RUNS (>= 5), SIZE_MB (default 50).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${1:-${BUILD_DIR:-$root/build}}"
runs="${RUNS:-5}"
[ "$runs" -ge 5 ] 2>/dev/null || runs=5
size_mb="${SIZE_MB:-50}"
textbench="$build/bench/textbench"
textframe="$build/bench/textframe"

work="$(mktemp -d "${TMPDIR:-/tmp}/orv-text-peers.XXXXXX")"
trap 'rm -rf "$work"' EXIT

if [ -x "$textbench" ] && command -v iconv >/dev/null 2>&1; then
  book="$work/book.koi8"
  seed="$root/tests/data/textreader/prose_koi8r.txt"
  target=$((size_mb * 1000000))
  cp "$seed" "$book"
  while [ "$(stat -c %s "$book")" -lt "$target" ]; do cat "$book" "$book" > "$work/next" && mv "$work/next" "$book"; done
  truncate -s "$target" "$book"
  python3 - "$runs" "$textbench" "$book" <<'PY'
import statistics, subprocess, sys, time
runs, textbench, book = int(sys.argv[1]), sys.argv[2], sys.argv[3]
def timed(cmd):
    with open("/dev/null", "wb") as null:
        t = time.perf_counter()
        subprocess.run(cmd, stdout=null, check=True)
        return time.perf_counter() - t
ours, peer = [], []
for _ in range(runs):
    ours.append(timed([textbench, book]))
    peer.append(timed(["iconv", "-f", "koi8-r", "-t", "cp1251", book]))
o, p = statistics.median(ours), statistics.median(peer)
print(f"koi8_open ours={o:.4f} iconv={p:.4f} ratio={o / p:.3f}")
PY
else
  echo "textreader_peers: no $textbench or no iconv; koi8_open skipped" >&2
fi

if [ -x "$textframe" ]; then
  QT_QPA_PLATFORM=offscreen "$textframe" "$runs" 300
else
  echo "textreader_peers: no $textframe (needs a Qt build with -DORV_BENCH=ON); scroll_frame skipped" >&2
fi

# contents_scan and find_next_book: the table-of-contents scan and a find-next through the whole
# larger novel of the corpora, against one 16 ms frame (bench/contentsbench_cli.cpp).
if [ -x "$build/bench/contentsbench" ]; then
  RUNS="$runs" "$build/bench/contentsbench" || echo "textreader_peers: contentsbench failed (corpora missing?)" >&2
else
  echo "textreader_peers: no $build/bench/contentsbench; contents_scan skipped" >&2
fi
