#!/usr/bin/env bash
# Benchmarks of the native components (./kiv bench builds build/ first).
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."
BUILD=${BUILD:-$PWD/build}
cmake --build "$BUILD" --target native_bench >/dev/null
"$BUILD/native/bin/native_bench"
