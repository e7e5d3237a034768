#!/usr/bin/env bash
# Times the reader's content analysis against a peer and prints, like bench/vs-peers.sh:
#
#   NAME ours=SECONDS PEER=SECONDS ratio=OURS/PEER
#
#   genre_book  analysisbench --once (read, split, genre words and phrases, names and their
#               frequencies) over the larger novel in Windows-1251, against
#               grep -c -i -F -f STEMS over the same file (every vocabulary stem searched at once,
#               lines counted; C locale, so only Latin letters fold case): whole process against
#               whole process, median of RUNS (>= 5) alternating runs.
#   genre_analysis / genre_analysis_plain  the analysis alone in MB/s, with and without the names
#               (medians inside the process).
#
# Usage: bench/analysis_peers.sh [BUILD_DIR]   (BUILD_DIR configured with -DORV_BENCH=ON, Release;
# default $BUILD_DIR or build). Environment: RUNS (>= 5), ORV_CORPORA_DIR.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${1:-${BUILD_DIR:-$root/build}}"
runs="${RUNS:-5}"
[ "$runs" -ge 5 ] 2>/dev/null || runs=5
bench="$build/bench/analysisbench"
corpora="${ORV_CORPORA_DIR:-$root/../shared/corpora}"
novel="$corpora/books/anna_karenina.utf8.txt"

if [ ! -x "$bench" ]; then
  echo "analysis_peers: no $bench (configure with -DORV_BENCH=ON); skipped" >&2
  exit 0
fi
if [ ! -f "$novel" ]; then
  echo "analysis_peers: no $novel; skipped" >&2
  exit 0
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/orv-analysis-peers.XXXXXX")"
trap 'rm -rf "$work"' EXIT
iconv -f UTF-8 -t WINDOWS-1251//TRANSLIT "$novel" > "$work/book.txt"
"$bench" --stems > "$work/stems.txt"

python3 - "$runs" "$bench" "$work/book.txt" "$work/stems.txt" <<'PY'
import os, statistics, subprocess, sys, time
runs, bench, book, stems = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
env = dict(os.environ, LC_ALL="C")
def timed(cmd):
    with open("/dev/null", "wb") as null:
        t = time.perf_counter()
        subprocess.run(cmd, stdout=null, env=env, check=False)
        return time.perf_counter() - t
ours, peer = [], []
for _ in range(runs):
    ours.append(timed([bench, "--once", book]))
    peer.append(timed(["grep", "-c", "-i", "-F", "-f", stems, book]))
o, p = statistics.median(ours), statistics.median(peer)
print(f"genre_book ours={o:.4f} grep={p:.4f} ratio={o / p:.3f}")
PY

ORV_CORPORA_DIR="$corpora" RUNS="$runs" "$bench" "$novel"
