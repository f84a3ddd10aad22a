#!/usr/bin/env bash
# Golden runs: each tests/data/golden/NAME.json plays a level with fixed inputs and prints the state hash
# (entities, placements, registered fields, clocks, random state) at fixed frames; NAME.hashes holds the
# expected "frame hash" lines. After a deliberate change of behaviour, run this to rewrite them, and commit
# them with the change. With --check (as tools/test.sh runs it) it only compares, exit 1 on a difference.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
[ "${1:-}" = "--check" ] && check=1
game="${GAME:-build/ci/app/skyguardian}"
if [ ! -x "$game" ]; then
  cmake --preset ci >/dev/null
  cmake --build --preset ci -j 4 --target skyguardian
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

status=0
for scenario in tests/data/golden/*.json; do
  name="$(basename "$scenario" .json)"
  "$game" --scenario "$scenario" --prefs "$scratch/$name.sqlite" > "$scratch/$name.jsonl" 2>/dev/null || {
    cat "$scratch/$name.jsonl"; echo "golden: $scenario failed"; exit 1; }
  python3 -c '
import json, sys
for line in open(sys.argv[1]):
    j = json.loads(line)
    if "hash" in j: print(j["frame"], j["hash"])
' "$scratch/$name.jsonl" > "$scratch/$name.hashes"
  expected="tests/data/golden/$name.hashes"
  if [ "$check" -eq 1 ]; then
    if ! diff -u "$expected" "$scratch/$name.hashes" > "$scratch/diff"; then
      cat "$scratch/diff"
      echo "golden: $name's state differs (a deliberate change: bash tools/update_golden.sh, then commit)"
      status=1
    fi
  elif ! cmp -s "$expected" "$scratch/$name.hashes"; then
    cp "$scratch/$name.hashes" "$expected"
    echo "golden: $name updated"
  fi
done
exit $status
