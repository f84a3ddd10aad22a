#!/bin/sh
# Retakes the fight pictures of docs/screenshots: each scenario here run in a window under Xvfb, its last
# frame written next to this folder. Run from the repository root after a build.
set -e
game=${1:-build/ci/app/skyguardian}
prefs=$(mktemp -d)
for scenario in docs/screenshots/scenarios/*.json; do
  name=$(basename "$scenario" .json)
  xvfb-run -a -s "-screen 0 1280x720x24" "$game" --windowed --size 1280x720 --scenario "$scenario" \
    --prefs "$prefs/$name.sqlite" --screenshot "docs/screenshots/$name.png" > "$prefs/$name.out"
done
rm -rf "$prefs"
