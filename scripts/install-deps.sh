#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
#   scripts/install-deps.sh          build, test and run
#   scripts/install-deps.sh --bench  also the programs bench/vs-peers.sh times against
#   scripts/install-deps.sh --fuzz   also clang and its runtime for the libFuzzer targets
# Packages already present are left alone; nothing is fetched when all are there.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-multimedia-dev qt6-image-formats-plugins
  libgl-dev
  gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  libjpeg62-turbo-dev libturbojpeg0-dev zlib1g-dev libgif-dev libfreetype-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libsane-dev sane-utils poppler-utils libespeak-ng-dev espeak-ng-data
  libgtest-dev googletest libgmock-dev libbenchmark-dev
  qt6-translations-l10n libqt6svg6 adwaita-icon-theme
  desktop-file-utils appstream dpkg-dev
  xvfb xauth fonts-dejavu-core
  ffmpeg lame
  libpng-dev libheif-dev libjxl-dev libexiv2-dev libheif-examples libjxl-tools imagemagick libjpeg-turbo-progs
  libpodofo-dev libqpdf-dev qpdf libpcre2-dev libfontconfig-dev
)
for a in "$@"; do
  case "$a" in
    --bench) PKGS+=(libjpeg-turbo-progs python3-pil libvips-tools imagemagick graphicsmagick hyperfine time) ;;
    --fuzz) PKGS+=(clang-14 libclang-rt-14-dev) ;;
    *) echo "install-deps.sh: unknown option $a" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps.sh: run as root or install sudo; missing: ${missing[*]}" >&2; exit 1; }
  SUDO=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
