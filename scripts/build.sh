#!/usr/bin/env bash
# Builds the shipped library (preset release: optimised, no tests, no
# benchmarks) and installs it into a prefix (default: ./install of the
# checkout). A relative prefix is taken from the directory the command is run
# in. Installs the Debian packages it needs when they are missing.
#   scripts/build.sh [prefix]
set -euo pipefail
prefix="${1:-}"
if [ -n "$prefix" ] && [ "${prefix#/}" = "$prefix" ]; then
  prefix="$PWD/$prefix"
fi
cd "$(dirname "$0")/.."
prefix="${prefix:-$PWD/install}"
. scripts/deps.sh
kmx_need_packages "${KMX_BUILD_PACKAGES[@]}"

cmake --preset release -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --build --preset release
cmake --install build/release
echo "installed into $prefix"
