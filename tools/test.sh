#!/usr/bin/env bash
# Sets up, builds with warnings as errors, and runs every test: unit and integration tests, the
# content check, and the scenarios in content/scenarios through the automation runner.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci -j "$(nproc)"

game=build/ci/app/game
"$game" --check-data
prefs="$(mktemp -d)"
trap 'rm -rf "$prefs"' EXIT
for scenario in content/scenarios/*.json; do
  echo "scenario: $scenario"
  "$game" --scenario "$scenario" --prefs "$prefs/$(basename "$scenario" .json).sqlite" > "$prefs/out.jsonl" || {
    cat "$prefs/out.jsonl"; echo "scenario failed: $scenario"; exit 1; }
done
echo "all tests passed"
