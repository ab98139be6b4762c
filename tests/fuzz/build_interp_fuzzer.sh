#!/bin/sh
# Builds the content-stream interpreter fuzzer with clang (not part of the test suite).
#   tests/fuzz/build_interp_fuzzer.sh [build-folder]
# then run:  <build-folder>/interp_fuzzer -max_total_time=600 tests/fuzz/interp_corpus
# Needs clang and libclang-rt-14-dev (apt-get install -y clang libclang-rt-14-dev).
set -e
SRC=$(cd "$(dirname "$0")/../.." && pwd)
OUT=${1:-$SRC/build-fuzz}
FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer -g -O1"
cmake -S "$SRC" -B "$OUT" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DQUORBEL_BUILD_APP=OFF -DQUORBEL_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_C_FLAGS="$FLAGS" >/dev/null
cmake --build "$OUT" --target quorbel_core -j"$(nproc)"
clang++ -std=c++17 $FLAGS -fsanitize=fuzzer -I"$SRC" -I"$SRC/pdfcore" -I"$SRC/tests/common" $(pkg-config --cflags poppler) \
  "$SRC/tests/fuzz/interp_fuzzer.cpp" "$SRC/tests/common/PdfBuilder.cpp" "$OUT/libquorbel_core.a" $(pkg-config --libs poppler) -lfreeimage -lpthread \
  -o "$OUT/interp_fuzzer"
echo "built $OUT/interp_fuzzer"
