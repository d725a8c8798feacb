#!/usr/bin/env bash
# Builds the release library and installs it into a prefix (default:
# ./install). Installs the Debian packages it needs when they are missing.
#   scripts/build.sh [prefix]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
kmx_need_packages "${KMX_BUILD_PACKAGES[@]}" "${KMX_BENCH_PACKAGES[@]}"

prefix="${1:-$PWD/install}"
cmake --preset release -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --build --preset release
cmake --install build/release
echo "installed into $prefix"
