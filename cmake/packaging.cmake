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
  install(FILES ${CMAKE_BINARY_DIR}/pimadd.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT man)
  # rpmbuild compresses man pages itself, as the RPM tools expect: the RPM takes
  # the page as it is.
  install(FILES ${CMAKE_BINARY_DIR}/pimadd.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT rpm-man EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_BINARY_DIR}/README.md.gz ${CMAKE_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
  # Debian's form of the licence, for the .deb alone.
  install(FILES doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian
          EXCLUDE_FROM_ALL)
  if(PIMADD_STATIC_PIE OR PIMADD_STATIC)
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
set(description "pimadd asks for a list file's name and for a PIM's name, its folder under the
players folder and its skin file, and appends a four-line entry for the PIM to
the list file. Each answer is one word; scripts may pipe the answers in, one
run per entry.")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${description}")
# dpkg-shlibdeps knows only the libraries of dpkg's own architecture: a cross
# build names its architecture, and the C library's version is read off the
# executable when it is packed (package-components.cmake).
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^armv7")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
  endif()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
endif()

# The RPM, under the name and with the fields that RPM's tools and rpmlint expect.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${description}")
# The folders of the file system belong to the system, not to the package.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/${CMAKE_INSTALL_MANDIR} /usr/${CMAKE_INSTALL_MANDIR}/man1)
set(CPACK_RPM_USER_FILELIST "%license /usr/${CMAKE_INSTALL_DOCDIR}/LICENSE")
# The man page compressed with bzip2, as rpmlint asks; with SOURCE_DATE_EPOCH
# set, its time as the build's and the files', and no host name, so that the
# package is the same to the byte from one build to the next.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${PIMADD_MAINTAINER}
%define __brp_compress env COMPRESS='bzip2 -9' COMPRESS_EXT=.bz2 bash %{_rpmconfigdir}/brp-compress /usr
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost localhost")
# Which components each kind of package takes.
configure_file(cmake/package-components.cmake.in package-components.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package-components.cmake)
include(CPack)
