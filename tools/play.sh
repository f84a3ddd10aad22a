#!/usr/bin/env bash
# Sets up, builds and starts the game: in a window when there is a display, else the headless demo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target skyguardian
game=build/release/app/skyguardian

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && "$game" --help | grep -q -- "--windowed"; then
  exec "$game" --windowed "$@"
fi
# Headless: a level played through the automation runner, with a scratch preference store so the demo
# leaves the player's saved progress alone.
echo "No display: playing the first level headless (JSON lines below)."
demo_prefs="$(mktemp -d)"
trap 'rm -rf "$demo_prefs"' EXIT
"$game" --scenario content/scenarios/level_won_by_punching.json --prefs "$demo_prefs/prefs.sqlite" "$@"
