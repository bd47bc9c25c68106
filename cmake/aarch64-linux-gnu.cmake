# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu; the programs run
# under qemu-user (qemu-aarch64) on an x86-64 machine.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# GCC fuses multiplies and adds by default on ARM64; the project's -ffp-contract=off turns
# that off, so the library computes the same bits as on x86-64 (scripts/test checks the
# generated code for fmadd and its kin).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(OVOID_CROSS_PREFIX aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${OVOID_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${OVOID_CROSS_PREFIX}-g++)
set(CMAKE_AR ${OVOID_CROSS_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${OVOID_CROSS_PREFIX}-ranlib CACHE FILEPATH "")

# Headers and libraries from the cross sysroot only, programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${OVOID_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Cross-built programs run under qemu-user when CMake or CTest needs to execute them; the
# sysroot provides the dynamic loader and the C and C++ runtimes.
find_program(OVOID_QEMU_AARCH64 qemu-aarch64)
if(OVOID_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OVOID_QEMU_AARCH64} -L /usr/${OVOID_CROSS_PREFIX})
endif()
