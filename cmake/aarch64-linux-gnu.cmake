# Cross-compiles for 64-bit ARM Linux (Debian's arm64), tested under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(pimadd_triple aarch64-linux-gnu)
set(pimadd_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
