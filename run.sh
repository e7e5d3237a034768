#!/usr/bin/env bash
# Installs what is missing, builds, and starts orv on its argument (default: the bundled samples/).
# With no display it runs the program under Xvfb with --screenshot and says where the picture is.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target orv orv_runtime_files

target="${1:-$PWD/samples}"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/orv "$target"
fi
shot="$PWD/build/orv-screenshot.png"
echo "No display is available: running orv under Xvfb and saving a picture of its window."
xvfb-run -a -s "-screen 0 1280x800x24" build/bin/orv --screenshot "$shot" "$target"
echo "Screenshot written to $shot"
