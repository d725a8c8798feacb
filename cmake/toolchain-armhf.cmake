# The product target: 32-bit ARMv7-A with NEON, hard-float ABI, built with
# Debian's cross compiler (scripts/deps.sh, KMX_ARMHF_PACKAGES). Target
# executables run under qemu's user-mode emulator, which is also what CTest
# and gtest_discover_tests use to run them.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(KMX_ARMHF_TRIPLE arm-linux-gnueabihf)
set(KMX_ARMHF_SYSROOT /usr/${KMX_ARMHF_TRIPLE})

set(CMAKE_C_COMPILER ${KMX_ARMHF_TRIPLE}-gcc-12)
set(CMAKE_CXX_COMPILER ${KMX_ARMHF_TRIPLE}-g++-12)

# -mfpu=neon turns on __ARM_NEON; NEON paths are selected on that macro.
set(CMAKE_C_FLAGS_INIT "-march=armv7-a -mfpu=neon -mfloat-abi=hard")
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a -mfpu=neon -mfloat-abi=hard")

# Headers, libraries and packages come from the target's tree only, so no host
# library (the host's libgtest among them) is ever picked up; programs are the
# host's.
set(CMAKE_FIND_ROOT_PATH ${KMX_ARMHF_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(KMX_QEMU_ARM qemu-arm)
if(NOT KMX_QEMU_ARM)
  message(FATAL_ERROR "qemu-arm not found on PATH: install qemu-user (scripts/test-armhf.sh does)")
endif()
# -L: the target's dynamic loader and shared libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR ${KMX_QEMU_ARM} -L ${KMX_ARMHF_SYSROOT})
