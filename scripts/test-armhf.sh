#!/usr/bin/env bash
# Builds the library and every test for the product target, 32-bit ARMv7-A
# with NEON (Debian's arm-linux-gnueabihf cross compiler), and runs the tests
# under qemu-arm. The generated pipeline's generators are built for the host
# first. Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
kmx_need_packages "${KMX_BUILD_PACKAGES[@]}" "${KMX_ARMHF_PACKAGES[@]}"

# The Halide generators run at build time, so they come from a host build
# (build/generators/, which the armhf preset names).
cmake --workflow --preset generators
cmake --workflow --preset armhf
