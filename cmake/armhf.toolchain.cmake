# The box's 32-bit ARM user space, with Debian's cross compiler. Its programs run here under
# qemu-user, with the cross compiler's C library as the emulated root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(KIV_ARMHF_SYSROOT /usr/arm-linux-gnueabihf)
find_program(KIV_QEMU_ARM qemu-arm)
if(KIV_QEMU_ARM)
    # Tests that start the box's programs themselves find the emulator in KIV_TEST_EMULATOR.
    set(CMAKE_CROSSCOMPILING_EMULATOR env QEMU_LD_PREFIX=${KIV_ARMHF_SYSROOT} KIV_TEST_EMULATOR=${KIV_QEMU_ARM}
        ${KIV_QEMU_ARM})
endif()
