# The box's 32-bit ARM user space: Debian's cross compiler over a sysroot of Debian's armhf
# packages (C library, interpreter, libcurl, libuchardet, GoogleTest), which ./kiv setup unpacks
# and names in KIV_ARMHF_SYSROOT. Its programs and its interpreter run here under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# the notes that GCC 7.1 changed how ARM passes some arguments concern only code built before it
set(CMAKE_C_FLAGS_INIT -Wno-psabi)
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

if(NOT KIV_ARMHF_SYSROOT AND DEFINED ENV{KIV_ARMHF_SYSROOT})
    set(KIV_ARMHF_SYSROOT $ENV{KIV_ARMHF_SYSROOT})
endif()
if(NOT KIV_ARMHF_SYSROOT OR NOT EXISTS ${KIV_ARMHF_SYSROOT}/usr/include/python3.11)
    message(FATAL_ERROR "KIV_ARMHF_SYSROOT names no armhf sysroot (./kiv setup makes one)")
endif()
# the checks' own projects read this file again
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KIV_ARMHF_SYSROOT)

set(CMAKE_SYSROOT ${KIV_ARMHF_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# the interpreter that runs build steps is this machine's; the modules compile against the box's
set(Python3_INCLUDE_DIR ${KIV_ARMHF_SYSROOT}/usr/include/python3.11)
set(ENV{PKG_CONFIG_DIR} "")
set(ENV{PKG_CONFIG_LIBDIR} ${KIV_ARMHF_SYSROOT}/usr/lib/arm-linux-gnueabihf/pkgconfig:${KIV_ARMHF_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${KIV_ARMHF_SYSROOT})

find_program(KIV_QEMU_ARM qemu-arm)
if(KIV_QEMU_ARM)
    # Tests that start the box's programs themselves find the emulator in KIV_TEST_EMULATOR.
    set(CMAKE_CROSSCOMPILING_EMULATOR env QEMU_LD_PREFIX=${KIV_ARMHF_SYSROOT} KIV_TEST_EMULATOR=${KIV_QEMU_ARM}
        ${KIV_QEMU_ARM})
endif()
