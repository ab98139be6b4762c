#!/bin/sh
# Builds the content-stream interpreter fuzzer with clang (not part of the test suite),
# installing clang and its libFuzzer runtime first when missing (scripts/setup.sh --fuzz).
#   [JOBS=n] tests/fuzz/build_interp_fuzzer.sh [build-folder [seconds]]
# With seconds, it then runs the fuzzer that long over tests/fuzz/interp_corpus, on inputs of
# up to 4 KB (the seeds are below 100 bytes); the inputs it finds go to a folder of the build,
# and the corpus in the tree stays as it is. A fault is reported with its stack's functions
# and lines (llvm-symbolizer of clang's version). Exits non-zero when the build fails or the
# fuzzer finds a fault.
set -e
SRC=$(cd "$(dirname "$0")/../.." && pwd)
OUT=${1:-$SRC/build-fuzz}
SECONDS_TO_RUN=${2:-}
bash "$SRC/scripts/setup.sh" --fuzz
FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer -g -O1"
cmake -S "$SRC" -B "$OUT" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DQUORBEL_BUILD_APP=OFF -DQUORBEL_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_C_FLAGS="$FLAGS" >/dev/null
cmake --build "$OUT" --target quorbel_core -j"${JOBS:-$(nproc)}"
# The core's own libraries: poppler, zlib, threads and the loader (FreeImage is opened at run time).
clang++ -std=c++17 $FLAGS -fsanitize=fuzzer -I"$SRC" -I"$SRC/pdfcore" -I"$SRC/tests/common" $(pkg-config --cflags poppler) \
  "$SRC/tests/fuzz/interp_fuzzer.cpp" "$SRC/tests/common/PdfBuilder.cpp" "$OUT/libquorbel_core.a" \
  $(pkg-config --libs poppler zlib) -lpthread -ldl \
  -o "$OUT/interp_fuzzer"
echo "built $OUT/interp_fuzzer"
if [ -n "$SECONDS_TO_RUN" ]; then
  mkdir -p "$OUT/interp_corpus_found"
  # The symbolizer of the clang that built it; only a versioned name may be on PATH.
  major=$(clang -dumpversion | cut -d. -f1)
  export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-$major/bin/llvm-symbolizer}
  [ -x "$ASAN_SYMBOLIZER_PATH" ] || { echo "missing $ASAN_SYMBOLIZER_PATH (llvm-$major)" >&2; exit 1; }
  # Inputs may reach max_len at once: grown step by step from the seeds they stay below 100
  # bytes for minutes.
  "$OUT/interp_fuzzer" -max_total_time="$SECONDS_TO_RUN" -max_len=4096 -len_control=0 -timeout=25 -rss_limit_mb=2048 \
    "$OUT/interp_corpus_found" "$SRC/tests/fuzz/interp_corpus"
fi
