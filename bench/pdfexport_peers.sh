#!/usr/bin/env bash
# The reader's PDF export of the larger novel in ../shared/corpora/books, printed like
# bench/vs-peers.sh:
#
#   pdf_export_book ours=SECONDS mb_per_s=MB/S peer=none
#
# The PDF is checked with pdftotext against the source text (every character, in order). No peer is
# timed: no text-to-PDF converter (enscript with ps2pdf, pandoc) is in the project's packages.
#
# Usage: bench/pdfexport_peers.sh [BUILD_DIR]   (configured with -DORV_BENCH=ON; default build).
# Environment: RUNS (default 3).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${1:-${BUILD_DIR:-$root/build}}"
runs="${RUNS:-3}"
tool="$build/bench/pdfexport"
book="$root/../shared/corpora/books/anna_karenina.utf8.txt"

[ -x "$tool" ] || { echo "pdfexport_peers: no $tool (configure with -DORV_BENCH=ON)" >&2; exit 0; }
[ -f "$book" ] || { echo "pdfexport_peers: no $book; skipped" >&2; exit 0; }
command -v pdftotext >/dev/null || { echo "pdfexport_peers: pdftotext not installed; skipped" >&2; exit 0; }

work="$(mktemp -d "${TMPDIR:-/tmp}/orv-pdf-peers.XXXXXX")"
trap 'rm -rf "$work"' EXIT
out="$("$tool" "$book" "$work/book.pdf" "$runs")"
seconds="$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$out")"
rate="$(sed -n 's/.*mb_per_s=\([0-9.]*\).*/\1/p' <<<"$out")"
pdftotext -enc UTF-8 "$work/book.pdf" "$work/book.txt"
# The text compared with all white space removed (pdftotext joins closely set ". . ." runs);
# characters outside Windows-1251 become "?" in the reader's text.
python3 - "$book" "$work/book.txt" <<'PY'
import sys
def words(path, reader):
    t = open(path, encoding="utf-8").read()
    if reader:
        t = t.encode("cp1251", errors="replace").decode("cp1251")
    return t.split()
src, pdf = "".join(words(sys.argv[1], True)), "".join(words(sys.argv[2], False))
if src != pdf:
    n = next((i for i, (a, b) in enumerate(zip(src, pdf)) if a != b), min(len(src), len(pdf)))
    sys.exit(f"pdfexport_peers: text differs at character {n}: {src[n:n+40]!r} / {pdf[n:n+40]!r}")
print(f"pdfexport_peers: pdftotext gives back all {len(src)} characters", file=sys.stderr)
PY
echo "pdf_export_book ours=$seconds mb_per_s=$rate peer=none"
