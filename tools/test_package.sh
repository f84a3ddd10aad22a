#!/usr/bin/env bash
# The Debian package as a player gets it: built from the ci build, unpacked into a scratch root, and the
# installed binary, started from another folder with nothing pointing at the source tree, plays a
# scenario against its installed content. The desktop entry, the metainfo and the man page are checked
# with Debian's own validators.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/ci
rm -f "$build"/package/skyguardian_*.deb
(cd "$build" && cpack -G DEB > package.log 2>&1) || { cat "$build/package.log"; exit 1; }
debs=("$build"/package/skyguardian_*.deb)
deb="${debs[0]}"
echo "package: $deb ($(du -h "$deb" | cut -f1))"

depends="$(dpkg-deb --field "$deb" Depends)"
echo "package depends: $depends"
if grep -q -- '-dev\b' <<<"$depends"; then
  echo "package: depends on a development package"; exit 1
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
dpkg -x "$deb" "$root"
for f in usr/bin/skyguardian usr/share/skyguardian/build.json usr/share/man/man6/skyguardian.6.gz \
         usr/share/icons/hicolor/48x48/apps/skyguardian.png usr/share/icons/hicolor/256x256/apps/skyguardian.png; do
  [ -e "$root/$f" ] || { echo "package: $f is missing"; exit 1; }
done
desktop-file-validate "$root/usr/share/applications/com.skyguardian.game.desktop"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/com.skyguardian.game.metainfo.xml"
man_warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man6/skyguardian.6.gz" 2>&1 >/dev/null)"
[ -z "$man_warnings" ] || { echo "man page: $man_warnings"; exit 1; }

# From an unrelated folder, with fresh XDG folders: saved progress must land there, named after the game.
mkdir -p "$scratch/elsewhere"
(cd "$scratch/elsewhere" &&
  env -u SKYGUARDIAN_CONTENT -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch/home" \
    XDG_DATA_HOME="$scratch/data" XDG_STATE_HOME="$scratch/state" \
    "$root/usr/bin/skyguardian" --scenario "$root/usr/share/skyguardian/scenarios/level_won_by_punching.json" \
    > "$scratch/out.jsonl" 2>&1) || { cat "$scratch/out.jsonl"; echo "installed binary: scenario failed"; exit 1; }
[ -f "$scratch/data/skyguardian/prefs.sqlite" ] || {
  echo "installed binary: no saved progress in \$XDG_DATA_HOME/skyguardian"; exit 1; }
echo "package: installed binary played a scenario from another folder"
