#!/usr/bin/env bash
# Sets up, builds and starts the game: in a window when there is a display, else the headless demo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target game
game=build/release/app/game

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && "$game" --help | grep -q -- "--windowed"; then
  exec "$game" --windowed "$@"
fi
echo "No display (or no window build yet): running the headless demo scenario."
exec "$game" --scenario content/scenarios/sample_time.json "$@"
