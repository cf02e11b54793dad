# The hardening that Debian's default build flags give a program. These flags go
# before the builder's own (CXXFLAGS, LDFLAGS, CMAKE_CXX_FLAGS), so that where the
# two differ the builder's win.
if(NOT DEFINED CMAKE_POSITION_INDEPENDENT_CODE)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
include(CheckPIESupported)
check_pie_supported()

string(PREPEND CMAKE_CXX_FLAGS "-fstack-protector-strong -Wformat -Werror=format-security ")
# Checked buffer sizes need the optimiser, so only optimised builds get them; a
# build of type None has its optimisation, and this too, from the builder.
if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
    string(PREPEND CMAKE_CXX_FLAGS_${config} "-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 ")
  endforeach()
endif()
# Relocations read-only once made. Binding every symbol at start-up as well
# (-Wl,-z,now) would resolve the symbols of every failure path in every run, a
# cost that shows against a run this short; a builder who wants it adds it.
string(PREPEND CMAKE_EXE_LINKER_FLAGS "-Wl,-z,relro ")
