#!/usr/bin/env bash
# Builds Quorbel and starts the application.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORBEL_BUILD_TESTS=OFF
cmake --build "$root/build" -j"$(nproc)" --target Quorbel
exec "$root/build/Quorbel" "$@"
