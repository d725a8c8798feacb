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

# The shipped target library, optimised (Release, the same ARMv7-A NEON
# flags), with the benchmarks, which run once under qemu as a smoke test:
# their times there are not figures.
kmx_unpack_armhf_packages build/armhf-deps "${KMX_ARMHF_BENCH_PACKAGES[@]}"
cmake --workflow --preset armhf-release
library=build/armhf-release/api/libtolv_qksdk.so
stripped="$(mktemp)"
arm-linux-gnueabihf-strip -o "$stripped" "$library"
echo "libtolv_qksdk.so (armhf-release): $(stat -c %s "$library") bytes, stripped $(stat -c %s "$stripped") bytes"
rm -f "$stripped"
for bench in $(find build/armhf-release/bench -type f -name 'bench_*' -perm -u+x | sort); do
  echo "smoke run: $bench"
  KMX_BENCH_SMOKE=1 qemu-arm -L /usr/arm-linux-gnueabihf "$bench" --benchmark_min_time=0.001 > "$bench.smoke.txt"
done
