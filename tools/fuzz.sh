#!/usr/bin/env bash
# Runs one libFuzzer target for SECONDS: tools/fuzz.sh scene_reader 600
# Builds the fuzz preset (clang, address + undefined sanitizers), starts from the committed seeds in
# fuzz/corpus/TARGET and keeps what it learns in build/fuzz/corpus/TARGET. A crash is written to
# build/fuzz/artifacts/TARGET/; turn it into a case of tests/data/broken_content with its expected message.
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:?usage: tools/fuzz.sh TARGET SECONDS (targets: scene_reader)}"
seconds="${2:?usage: tools/fuzz.sh TARGET SECONDS}"
[ -d "fuzz/corpus/$target" ] || { echo "fuzz: no target $target (see fuzz/)"; exit 2; }

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 4 --target "${target}_fuzz"
work="build/fuzz/corpus/$target"
artifacts="build/fuzz/artifacts/$target"
mkdir -p "$work" "$artifacts"
# System libraries' own leaks are not ours; everything else still fails the run.
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:${LSAN_OPTIONS:-}"
exec "build/fuzz/fuzz/${target}_fuzz" "$work" "fuzz/corpus/$target" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
  -artifact_prefix="$artifacts/" -print_final_stats=1
