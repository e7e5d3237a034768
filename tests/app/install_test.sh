#!/usr/bin/env bash
# Installs the build into a temporary prefix, makes a read-only copy of it, starts the installed
# program from there (offscreen, --screenshot) on the installed samples, and checks that it found
# its language files and plug-ins, wrote its own files into the user's folders and nothing into the
# prefix; the desktop entry and the AppStream data pass their validators where those are present.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
cp -a "$work/prefix" "$work/ro"
chmod -R a-w "$work/ro"
listing() { (cd "$work/ro" && find . -printf '%p %s %m %T@\n' | sort | sha256sum); }
before=$(listing)

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
export XDG_RUNTIME_DIR="$work/home/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
out=$(QT_QPA_PLATFORM=offscreen timeout 60 "$work/ro/bin/orv" --screenshot "$work/shot.png" \
      "$work/ro/lib/orvane/samples" 2>/dev/null)
echo "$out"
languages=$(find "$src/lang" -maxdepth 1 -name 'ORV_*.lng' | wc -l)
plugins=$(find "$build/bin/Plugins" -maxdepth 1 -name '*.so' 2>/dev/null | wc -l)
expected="orv: program folder $work/ro/lib/orvane/, $languages language files, $plugins plug-ins"
[[ "$out" == *"$expected"* ]] || fail "expected '$expected'"
[ -s "$work/shot.png" ] || fail "no screenshot"
[ "$(listing)" == "$before" ] || fail "the program changed its installed folder"
[ -f "$XDG_DATA_HOME/Orvane/system.mtx" ] || fail "system.mtx was not written into the user's data folder"
[ -f "$XDG_CONFIG_HOME/SOFTWARE/ORV_VELK/Orvane.ini" ] || fail "the settings were not written into the user's config folder"

share="$work/ro/share"
[ -f "$share/icons/hicolor/scalable/apps/orvane.svg" ] || fail "no scalable icon"
[ -f "$share/icons/hicolor/48x48/apps/orvane.png" ] || fail "no 48x48 icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$share/applications/org.orvane.Orvane.desktop" || fail "desktop entry"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$share/metainfo/org.orvane.Orvane.metainfo.xml" || fail "metainfo"
fi
echo "installed program: 1 passed, 0 failed"
