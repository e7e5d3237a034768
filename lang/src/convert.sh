#!/usr/bin/env bash
# Writes the Windows-1251 language file beside this folder from its UTF-8 source.
set -euo pipefail
cd "$(dirname "$0")"
iconv -f UTF-8 -t WINDOWS-1251 ORV_Russian.utf8.lng > ../ORV_Russian.lng
iconv -f UTF-8 -t WINDOWS-1251 RUV_Russian.utf8.lng > ../RUV_Russian.lng
