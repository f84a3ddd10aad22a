#!/usr/bin/env bash
# Runs one libFuzzer target for SECONDS: tools/fuzz.sh TARGET SECONDS, TARGET being fuzz/TARGET_fuzz.cpp
# (scene_reader, scenario_parser). Builds the fuzz preset (clang, address + undefined sanitizers), starts
# from the committed seeds in fuzz/corpus/TARGET and the folders fuzz/TARGET.seeds lists (one a line, from
# the repository root), and keeps what it learns in build/fuzz/corpus/TARGET. A crash is written to
# build/fuzz/artifacts/TARGET/; turn it into a case of the broken-input corpus (tests/data/broken_content,
# tests/data/scenarios_broken) with its expected message.
set -euo pipefail
cd "$(dirname "$0")/.."
targets="$(ls fuzz/*_fuzz.cpp | sed 's|fuzz/||; s|_fuzz.cpp||' | tr '\n' ' ')"
target="${1:?usage: tools/fuzz.sh TARGET SECONDS (targets: $targets)}"
seconds="${2:?usage: tools/fuzz.sh TARGET SECONDS}"
[ -f "fuzz/${target}_fuzz.cpp" ] || { echo "fuzz: no target $target (targets: $targets)"; exit 2; }

seeds=()
[ -d "fuzz/corpus/$target" ] && seeds+=("fuzz/corpus/$target")
if [ -f "fuzz/$target.seeds" ]; then
  while read -r dir; do
    [ -n "$dir" ] && seeds+=("$dir")
  done < "fuzz/$target.seeds"
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 4 --target "${target}_fuzz"
work="build/fuzz/corpus/$target"
artifacts="build/fuzz/artifacts/$target"
mkdir -p "$work" "$artifacts"
# System libraries' own leaks are not ours; everything else still fails the run.
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:${LSAN_OPTIONS:-}"
exec "build/fuzz/fuzz/${target}_fuzz" "$work" "${seeds[@]}" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
  -artifact_prefix="$artifacts/" -print_final_stats=1
