#!/usr/bin/env bash
# Sets up, builds with warnings as errors, and runs every test: unit and integration tests, again under
# the address and undefined-behaviour sanitizers, the window build under Xvfb, the content check, and the
# scenarios in content/scenarios through the automation runner.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
# The house format (.clang-format) holds for every C++ file but the fixtures under tests/data.
git ls-files '*.h' '*.cpp' ':!tests/data/**' | xargs clang-format --dry-run -Werror
cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci -j "$(nproc)"

# The same tests under the sanitizers, so a use after free or a leak fails here. Without a display, as in
# CI: the window runs stay with the ci build below (Mesa's driver is unloaded before the leak check, so
# what it leaves cannot be told apart). The preset points LeakSanitizer at tools/lsan.supp, which names
# system libraries only.
cmake --preset asan >/dev/null
cmake --build --preset asan
env -u DISPLAY -u WAYLAND_DISPLAY ctest --preset asan -j "$(nproc)"

# The window build as a player starts it. Without a display ctest skipped these; run them on a virtual one.
window_tests=build/ci/tests/engine/window/window_tests
if [ -x "$window_tests" ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if command -v xvfb-run >/dev/null; then
    echo "window run: under xvfb-run"
    xvfb-run -a -s "-screen 0 1280x720x24" "$window_tests" --gtest_filter='WindowRun.*:ModelPassTest.*'
  else
    echo "window run: skipped (no display and no xvfb-run)"
  fi
fi

game=build/ci/app/skyguardian
"$game" --check-data
prefs="$(mktemp -d)"
trap 'rm -rf "$prefs"' EXIT
for scenario in content/scenarios/*.json; do
  echo "scenario: $scenario"
  "$game" --scenario "$scenario" --prefs "$prefs/$(basename "$scenario" .json).sqlite" > "$prefs/out.jsonl" || {
    cat "$prefs/out.jsonl"; echo "scenario failed: $scenario"; exit 1; }
done
# Golden runs: three levels' state hashes at fixed frames match the committed ones (after a deliberate
# change: bash tools/update_golden.sh, then commit the new hashes).
GAME="$game" bash tools/update_golden.sh --check

# The Debian package, unpacked into a scratch root and played from another folder; its files validated.
bash tools/test_package.sh
echo "all tests passed"
