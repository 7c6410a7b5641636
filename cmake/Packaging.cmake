# Install layout and packages: everything `cmake --install` and `cpack` do.
#
#   cmake --install build --prefix /usr/local
#     bin/logtally, bin/logtally286
#     share/man/man1/logtally.1, logtally286.1
#     share/doc/logtally/README.md, docs/*.png and *.md, examples/
#   (cd build && cpack -G DEB)
#     logtally_3.50_<arch>.deb, installing under /usr
#
# The Windows build (scripts/build-windows.sh) packs a zip instead:
#   (cd build-windows/x64 && cpack -G ZIP)
#     logtally-3.50-win64.zip: LOGTALLY\ with logtally.exe, logtally286.exe,
#     the Windows manual LOGTALLY.TXT and EVENT.BAT, to be unpacked into the
#     BBS's folder
#
# The settings common to every package come first; each generator's own
# settings follow in their own block, so a build for another system adds its
# generator beside the Debian one.

include(GNUInstallDirs)

if(WIN32)
  # Everything in a folder LOGTALLY\, so that the zip unpacked into the
  # BBS's folder overwrites none of the BBS's files: the programs, the
  # Windows manual (the man page formatted with its Windows parts, plain
  # ASCII without bold, underline or colour sequences) and the event batch,
  # the texts with DOS line ends as Windows editors expect. The README,
  # Markdown with pictures and the Linux guide, stays out: the manual is
  # the Windows guide.
  set(LOGTALLY_PACKAGE_TEXT_DIR ${CMAKE_BINARY_DIR}/package-texts)
  file(MAKE_DIRECTORY ${LOGTALLY_PACKAGE_TEXT_DIR})
  find_program(LOGTALLY_GROFF NAMES groff REQUIRED)
  add_custom_command(
    OUTPUT ${LOGTALLY_PACKAGE_TEXT_DIR}/LOGTALLY.TXT
    COMMAND ${LOGTALLY_GROFF} -man -Tascii -P-cbou -rW1 ${PROJECT_SOURCE_DIR}/man/logtally.1
            > ${LOGTALLY_PACKAGE_TEXT_DIR}/logtally.txt
    COMMAND ${CMAKE_COMMAND} -DIN=${LOGTALLY_PACKAGE_TEXT_DIR}/logtally.txt
            -DOUT=${LOGTALLY_PACKAGE_TEXT_DIR}/LOGTALLY.TXT -P ${PROJECT_SOURCE_DIR}/cmake/DosText.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/man/logtally.1 ${PROJECT_SOURCE_DIR}/cmake/DosText.cmake
    VERBATIM)
  add_custom_target(package_texts ALL DEPENDS ${LOGTALLY_PACKAGE_TEXT_DIR}/LOGTALLY.TXT)
  install(TARGETS logtally logtally286 RUNTIME DESTINATION LOGTALLY)
  install(FILES ${LOGTALLY_PACKAGE_TEXT_DIR}/LOGTALLY.TXT ${PROJECT_SOURCE_DIR}/examples/windows/EVENT.BAT
          DESTINATION LOGTALLY)
else()
  install(TARGETS logtally logtally286 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The man pages compressed, as Debian keeps them (gzip -n: the same bytes
  # from every build).
  set(LOGTALLY_MAN_PAGES)
  foreach(page logtally.1 logtally286.1)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/${page} ${CMAKE_BINARY_DIR}/man/${page}
      COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/${page}
      DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
      VERBATIM)
    list(APPEND LOGTALLY_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page}.gz)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${LOGTALLY_MAN_PAGES})
  install(FILES ${LOGTALLY_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.png"
          PATTERN "*.md")
  install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
          USE_SOURCE_PERMISSIONS)
endif()

# The version is the program's own, "Version 3.50" in program_identity.h.
file(STRINGS "${PROJECT_SOURCE_DIR}/src/base/program_identity.h" LOGTALLY_VERSION_LINE
     REGEX "kVersion = \"Version [0-9.]+\"")
string(REGEX MATCH "[0-9]+\\.[0-9]+" LOGTALLY_VERSION "${LOGTALLY_VERSION_LINE}")
if(NOT LOGTALLY_VERSION)
  message(FATAL_ERROR "no version found in src/base/program_identity.h")
endif()

set(CPACK_PACKAGE_NAME logtally)
set(CPACK_PACKAGE_VENDOR "LOGTALLY")
set(CPACK_PACKAGE_VERSION "${LOGTALLY_VERSION}")
set(CPACK_PACKAGE_CONTACT "LOGTALLY maintainers <logtally@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "daily callers and mail bulletin of a RemoteAccess BBS with D'Bridge")
set(CPACK_PACKAGE_DESCRIPTION
    "LOGTALLY reads today's callers from RemoteAccess's LASTCALL.BBS and the mail
sessions of the D'Bridge mailer from DBRIDGE.DL1 and DBRIDGE.DL2, names each
remote system through RemoteAccess's nodelist index, and writes the BBS's
bulletin as LOGTALLY.ASC and LOGTALLY.ANS into the report directory of
CONFIG.RA, byte for byte as the DOS program LOGTALLY 3.50 did. The BBS's DOS
drives are mapped to host directories, as under dosemu2 or DOSBox.")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME logtally-${LOGTALLY_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME logtally-${LOGTALLY_VERSION}-win32)
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION comm)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
  # Depends: the shared libraries the programs load, as dpkg-shlibdeps finds
  # them; none for the static programs of a GNU build. The terminfo database
  # they read comes with ncurses-base, which Debian holds essential.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
