#!/usr/bin/env bash
# Times the reader's HTML export of the larger novel against a peer and prints, like
# bench/vs-peers.sh:
#
#   html_export ours=SECONDS sed=SECONDS ratio=OURS/PEER
#
# ours: `htmlexport --write` (read the Windows-1251 book, split it, write the paragraph page);
# the peer: sed escaping "&", "<" and ">" of the same file into a file, the least any HTML
# writer does with a plain text. Whole process against whole process, median of RUNS (>= 5)
# alternating runs. Then the in-process figures of htmlexport (MB/s of both page variants).
#
# Usage: bench/html_export_peers.sh [BUILD_DIR]   (BUILD_DIR configured with -DORV_BENCH=ON,
# Release; default $BUILD_DIR or build). Environment: RUNS (>= 5), ORV_CORPORA_DIR.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${1:-${BUILD_DIR:-$root/build}}"
runs="${RUNS:-5}"
[ "$runs" -ge 5 ] 2>/dev/null || runs=5
htmlexport="$build/bench/htmlexport"
corpora="${ORV_CORPORA_DIR:-$(dirname "$root")/shared/corpora}"
novel="$corpora/books/anna_karenina.utf8.txt"

if [ ! -x "$htmlexport" ]; then
  echo "html_export_peers: no $htmlexport (configure with -DORV_BENCH=ON)" >&2
  exit 1
fi
if [ ! -f "$novel" ]; then
  echo "html_export_peers: no $novel; skipped" >&2
  exit 0
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/orv-html-peers.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# Characters outside Windows-1251 (a few accented letters) are left out.
iconv -c -f UTF-8 -t WINDOWS-1251 "$novel" > "$work/book.txt" || true

python3 - "$runs" "$htmlexport" "$work" <<'PY'
import statistics, subprocess, sys, time
runs, htmlexport, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
book = f"{work}/book.txt"
def timed(cmd, out=None):
    t = time.perf_counter()
    if out:
        with open(out, "wb") as f:
            subprocess.run(cmd, stdout=f, check=True)
    else:
        subprocess.run(cmd, check=True)
    return time.perf_counter() - t
ours, peer = [], []
for _ in range(runs):
    ours.append(timed([htmlexport, "--write", book, f"{work}/ours.htm"]))
    peer.append(timed(["sed", "-e", "s/&/\\&amp;/g; s/</\\&lt;/g; s/>/\\&gt;/g", book], f"{work}/sed.htm"))
o, p = statistics.median(ours), statistics.median(peer)
print(f"html_export ours={o:.4f} sed={p:.4f} ratio={o / p:.3f}")
PY
RUNS="$runs" "$htmlexport" "$novel"
