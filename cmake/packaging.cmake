# What is installed, and the packages made of it: a .deb and a tarball on Linux, a
# zip and an MSI on Windows. With SOURCE_DATE_EPOCH set, each is the same to the byte from
# one build to the next.
include(GNUInstallDirs)

set(PIMADD_MAINTAINER "pimadd developers <pimadd@example.org>" CACHE STRING
    "The maintainer named in the Debian package: a name and a mail address")

# Directories 0755 whatever the builder's umask (files get 0644 or 0755 anyway),
# so that no package depends on it.
set(directory_permissions
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${directory_permissions})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${directory_permissions})

# The components, so that each package takes the licence in its own form.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME pimadd)

if(WIN32)
  # For Notepad, even an old one: CR LF line ends, and a byte order mark that says
  # the text is UTF-8.
  function(text_for_windows source target)
    string(ASCII 239 187 191 byte_order_mark)
    file(READ ${source} text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${CMAKE_BINARY_DIR}/${target} "${byte_order_mark}${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  endfunction()
  text_for_windows(${PROJECT_SOURCE_DIR}/README.md README.txt)
  text_for_windows(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)

  # A zip to unpack into a folder on PATH: the executable at its top.
  install(TARGETS pimadd RUNTIME DESTINATION .)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
  install(FILES ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION . COMPONENT licence)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_SYSTEM_NAME win64)

  # The MSI, made of the same staged files by CPack's External generator, which
  # runs a script of ours on them: CPack's WIX generator needs the WiX toolset,
  # which runs on Windows alone. The upgrade code is the product's for good:
  # every version carries it, so that each replaces the one installed.
  set(CPACK_EXTERNAL_ENABLE_STAGING ON)
  set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/windows-msi.cmake)
  set(CPACK_PIMADD_MSI_SOURCES ${PROJECT_SOURCE_DIR}/cmake/windows-msi)
  set(CPACK_PIMADD_MSI_UPGRADE_CODE 21E79DFF-0153-4FFE-83B6-BE5C5768A414)
else()
  # Compressed as Debian wants them: at the best level, with no name or time.
  function(gzipped source target)
    add_custom_command(OUTPUT ${target}
      COMMAND sh -c [[gzip -9n -c "$0" >"$1"]] ${source} ${target}
      DEPENDS ${source} VERBATIM)
    add_custom_target(${target}_file ALL DEPENDS ${target})
  endfunction()

  # The man page carries the version and the date of the build: the release's
  # date when SOURCE_DATE_EPOCH gives it.
  string(TIMESTAMP PIMADD_DATE "%Y-%m-%d" UTC)
  configure_file(doc/pimadd.1.in pimadd.1 @ONLY)
  gzipped(${CMAKE_BINARY_DIR}/pimadd.1 pimadd.1.gz)
  gzipped(${PROJECT_SOURCE_DIR}/doc/changelog changelog.gz)
  gzipped(${PROJECT_SOURCE_DIR}/README.md README.md.gz)

  install(TARGETS pimadd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_BINARY_DIR}/pimadd.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/README.md.gz ${CMAKE_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
  # Debian's form of the licence, for the .deb alone.
  install(FILES doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian
          EXCLUDE_FROM_ALL)
  if(PIMADD_STATIC_PIE)
    set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
  endif()
endif()

set(CPACK_PACKAGE_NAME pimadd)
set(CPACK_PACKAGE_VENDOR "the pimadd developers")
set(CPACK_PACKAGE_CONTACT "${PIMADD_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_INSTALL_DIRECTORY pimadd)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "pimadd asks for a list file's name and for a PIM's name, its folder under the
players folder and its skin file, and appends a four-line entry for the PIM to
the list file. Each answer is one word; scripts may pipe the answers in, one
run per entry.")
# Which components each kind of package takes.
configure_file(cmake/package-components.cmake.in package-components.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package-components.cmake)
include(CPack)
