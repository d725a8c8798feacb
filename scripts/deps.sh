# Sourced by the build scripts: installs the Debian packages the build needs
# when they are missing (apt-get update once, then apt-get install -y).

kmx_need_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "missing packages (${missing[*]}) and not root: install them or run as root" >&2
      return 1
    fi
  fi
  if [ -z "${KMX_APT_UPDATED:-}" ]; then
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update
    KMX_APT_UPDATED=1
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# The packages every build needs. Halide (with the LLVM its CMake package
# requires) builds the generated convolution pipeline ahead of time; the
# pipeline itself needs neither at run time. Halide's CMake package also
# looks for PNG and JPEG (its image I/O components), which the Halide
# package does not pull in: without them configuring fails on a bare system.
KMX_HALIDE_PACKAGES=(libhalide14-0-dev llvm-14-dev libpng-dev zlib1g-dev libjpeg-dev)
KMX_BUILD_PACKAGES=(cmake ninja-build g++ gcc make binutils "${KMX_HALIDE_PACKAGES[@]}")
# The packages the tests need on top: googletest, the benchmark library (the
# test command builds the benchmarks too), the locales, of which the tests
# need one with a decimal comma (kmx_need_locale), and ImageMagick, netpbm and
# libtiff's tools, to which the bitmap library's interoperability tests hand
# image files; pkgconf, through which a test builds a program against the
# installed library's pkg-config file.
# opencv-data holds the face cascades the detection benchmarks run beside
# the library's detector.
KMX_BENCH_PACKAGES=(libbenchmark-dev libopencv-dev opencv-data)
KMX_TEST_PACKAGES=(libgtest-dev "${KMX_BENCH_PACKAGES[@]}" locales imagemagick netpbm libtiff-tools pkgconf)
# The packages the 32-bit ARMv7-A target build and its tests need on top of
# the build packages: the cross compiler and C library, qemu's user-mode
# emulator that runs the tests, googletest's sources, built for the target,
# and pkgconf (the test of the installed library).
KMX_ARMHF_PACKAGES=(g++-12-arm-linux-gnueabihf gcc-12-arm-linux-gnueabihf binutils-arm-linux-gnueabihf
                    libc6-dev-armhf-cross qemu-user googletest pkgconf)
# The packages the fuzz build needs on top of the build packages: clang and
# its runtime libraries (libFuzzer and the sanitizers).
KMX_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# Generates a locale (such as de_DE.UTF-8) when the system does not have it;
# needs the locales package.
kmx_need_locale() {
  local name="$1"
  local lang="${name%%.*}"
  local charset="${name#*.}"
  local have
  have="$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | tr -d '-')"
  if printf '%s\n' "$have" | grep -qx "$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]' | tr -d '-')"; then
    return 0
  fi
  echo "generating locale $name"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo localedef -i "$lang" -f "$charset" "$name"
}

# Unpacks Debian's armhf builds of the named packages into a directory (for
# libraries the target build links but whose run-time needs the cross
# compiler's tree already meets, such as the benchmark library): nothing is
# installed on the host. Adds the armhf architecture to apt once so that it
# can download them. Skips the work when the directory holds this list.
kmx_unpack_armhf_packages() {
  local dir="$1"
  shift
  local stamp="$dir/.packages"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$*" ]; then
    return 0
  fi
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    $sudo dpkg --add-architecture armhf
    KMX_APT_UPDATED=
  fi
  if [ -z "${KMX_APT_UPDATED:-}" ] || ! apt-cache show "$1:armhf" >/dev/null 2>&1; then
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update
    KMX_APT_UPDATED=1
  fi
  local debs
  debs="$(mktemp -d)"
  # apt downloads as its own user where it can write.
  chown _apt "$debs" 2>/dev/null || true
  local pkg
  for pkg in "$@"; do
    (cd "$debs" && apt-get download "$pkg:armhf")
  done
  rm -rf "$dir"
  mkdir -p "$dir"
  local deb
  for deb in "$debs"/*.deb; do
    dpkg-deb -x "$deb" "$dir"
  done
  rm -rf "$debs"
  printf '%s' "$*" > "$stamp"
}
# The target's benchmark library (the benchmarks of the optimised target build).
KMX_ARMHF_BENCH_PACKAGES=(libbenchmark-dev libbenchmark1debian)
