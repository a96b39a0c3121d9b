#!/usr/bin/env bash
# Fuzzes the scene-file reader with libFuzzer for FUZZ_SECONDS (first argument or environment;
# default 60) from the seed corpus in tests/scene/corpus. Builds with clang in build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
RIMFIRE_FUZZ=1 scripts/install-deps.sh  # clang and its libFuzzer runtime
SECONDS_TO_RUN="${1:-${FUZZ_SECONDS:-60}}"
BUILD=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRIMFIRE_FUZZ=ON > /dev/null
cmake --build "$BUILD" --target fuzz_scene -j "$(nproc)"
# New inputs found go to a scratch folder, so the committed corpus stays small.
WORK="$BUILD/corpus"
mkdir -p "$WORK"
"$BUILD/tests/scene/fuzz_scene" -max_total_time="$SECONDS_TO_RUN" -max_len=16384 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -dict=tests/scene/scene.dict "$WORK" tests/scene/corpus
