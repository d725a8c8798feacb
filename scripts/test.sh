#!/usr/bin/env bash
# Builds the library and runs every test: the developer build and the build
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the thread
# tests of the base library and the ensemble detector under
# ThreadSanitizer; then builds the benchmarks on the optimised library.
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
kmx_need_packages "${KMX_BUILD_PACKAGES[@]}" "${KMX_TEST_PACKAGES[@]}"
# Number text must not follow the process locale: one test switches to a
# locale with a decimal comma.
kmx_need_locale de_DE.UTF-8

cmake --workflow --preset default
cmake --workflow --preset asan
# The thread tests of the base library and of the ensemble detector under
# ThreadSanitizer.
cmake --workflow --preset tsan
# The benchmarks on the optimised library: the shipped library's sources
# must build warning-free optimised too (scripts/build.sh builds the release
# preset itself, with the same sources and flags but the Halide target).
cmake --workflow --preset bench
