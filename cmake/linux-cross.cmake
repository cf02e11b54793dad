# Cross-compiles for another Linux processor with Debian's cross compilers
# (g++-TRIPLE), and runs what it builds under qemu-user, whose -L names the
# target's C library (libc6-dev-ARCH-cross). Included by a toolchain file that
# sets pimadd_triple, pimadd_qemu and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${pimadd_triple}-gcc)
set(CMAKE_CXX_COMPILER ${pimadd_triple}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${pimadd_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(PIMADD_QEMU ${pimadd_qemu} NO_CMAKE_FIND_ROOT_PATH)
if(PIMADD_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PIMADD_QEMU}" -L /usr/${pimadd_triple})
endif()
