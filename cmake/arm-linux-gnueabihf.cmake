# Cross-compiles for 32-bit ARM Linux with hardware floating point (Debian's
# armhf: ARMv7 and later), tested under qemu-arm. The processor is named as
# `uname -m` names it on such a machine.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(pimadd_triple arm-linux-gnueabihf)
set(pimadd_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
