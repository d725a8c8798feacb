#!/usr/bin/env bash
# Builds the library and runs every test: the developer build and the build
# under AddressSanitizer and UndefinedBehaviorSanitizer; then builds the
# release library. Installs the Debian
# packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
kmx_need_packages "${KMX_BUILD_PACKAGES[@]}" "${KMX_TEST_PACKAGES[@]}"

cmake --workflow --preset default
cmake --workflow --preset asan
# The shipped library, optimised, must build warning-free as well.
cmake --workflow --preset release
