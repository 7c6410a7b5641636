# Install layout and packages: everything `cmake --install` and `cpack` do.
#
#   cmake --install build --prefix /usr/local
#     bin/logtally, bin/logtally286
#     share/man/man1/logtally.1.gz, logtally286.1.gz
#     share/doc/logtally/README.md, LICENSE, CHANGELOG.md, docs/*.png and *.md,
#       examples/ (made for this prefix)
#     etc/default/logtally, the BBS's set-up for the daily run (an edited
#       one is kept; /etc/default/logtally under the prefix /usr)
#   (cd build && cpack -G TGZ)
#     logtally-3.50-linux-<processor>.tar.gz: the same tree, of the static
#     programs that run on any Linux
#
# The Debian package is made by debian/ (dpkg-buildpackage), with the
# programs linked dynamically; it installs the set-up file, the systemd
# unit and the timer through debhelper, from the files made here.
#
# The Windows build (scripts/build-windows.sh) packs a zip instead:
#   (cd build-windows/x64 && cpack -G ZIP)
#     logtally-3.50-win64.zip: LOGTALLY\ with logtally.exe, logtally286.exe,
#     the Windows manual LOGTALLY.TXT, EVENT.BAT and LICENSE.TXT, to be
#     unpacked into the BBS's folder
#
# The settings common to every package come first; each generator's own
# settings follow in their own block.

include(GNUInstallDirs)

# The paths that the man page and the examples give are those of this
# install: /usr/bin and /etc/default/logtally for the prefix /usr,
# /usr/local/bin and /usr/local/etc/default/logtally for /usr/local. The
# Windows texts show the Linux examples as Debian installs them.
if(WIN32)
  set(LOGTALLY_BINDIR /usr/bin)
  set(LOGTALLY_DEFAULTS_FILE /etc/default/logtally)
  set(LOGTALLY_DOC_DIR /usr/share/doc/logtally)
else()
  set(LOGTALLY_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
  set(LOGTALLY_DEFAULTS_FILE ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default/logtally)
  set(LOGTALLY_DOC_DIR ${CMAKE_INSTALL_FULL_DOCDIR})
endif()
set(LOGTALLY_EXAMPLES_DIR ${LOGTALLY_DOC_DIR}/examples)
set(LOGTALLY_MAN_SOURCE_DIR ${CMAKE_BINARY_DIR}/man-source)
configure_file(man/logtally.1.in ${LOGTALLY_MAN_SOURCE_DIR}/logtally.1 @ONLY)
configure_file(man/logtally286.1 ${LOGTALLY_MAN_SOURCE_DIR}/logtally286.1 COPYONLY)

if(WIN32)
  # Everything in a folder LOGTALLY\, so that the zip unpacked into the
  # BBS's folder overwrites none of the BBS's files: the programs, the
  # Windows manual (the man page formatted with its Windows parts, plain
  # ASCII without bold, underline or colour sequences) and the event batch,
  # the texts with DOS line ends as Windows editors expect. The README and
  # the guides of docs/, Markdown with pictures, stay out: the manual is
  # the Windows guide.
  set(LOGTALLY_PACKAGE_TEXT_DIR ${CMAKE_BINARY_DIR}/package-texts)
  file(MAKE_DIRECTORY ${LOGTALLY_PACKAGE_TEXT_DIR})
  find_program(LOGTALLY_GROFF NAMES groff REQUIRED)
  add_custom_command(
    OUTPUT ${LOGTALLY_PACKAGE_TEXT_DIR}/LOGTALLY.TXT
    COMMAND ${LOGTALLY_GROFF} -man -Tascii -P-cbou -rW1 ${LOGTALLY_MAN_SOURCE_DIR}/logtally.1
            > ${LOGTALLY_PACKAGE_TEXT_DIR}/logtally.txt
    COMMAND ${CMAKE_COMMAND} -DIN=${LOGTALLY_PACKAGE_TEXT_DIR}/logtally.txt
            -DOUT=${LOGTALLY_PACKAGE_TEXT_DIR}/LOGTALLY.TXT -P ${PROJECT_SOURCE_DIR}/cmake/DosText.cmake
    DEPENDS ${LOGTALLY_MAN_SOURCE_DIR}/logtally.1 ${PROJECT_SOURCE_DIR}/cmake/DosText.cmake
    VERBATIM)
  # The licence goes with every copy.
  add_custom_command(
    OUTPUT ${LOGTALLY_PACKAGE_TEXT_DIR}/LICENSE.TXT
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/LICENSE
            -DOUT=${LOGTALLY_PACKAGE_TEXT_DIR}/LICENSE.TXT -P ${PROJECT_SOURCE_DIR}/cmake/DosText.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/DosText.cmake
    VERBATIM)
  add_custom_target(package_texts ALL
                    DEPENDS ${LOGTALLY_PACKAGE_TEXT_DIR}/LOGTALLY.TXT ${LOGTALLY_PACKAGE_TEXT_DIR}/LICENSE.TXT)
  install(TARGETS logtally logtally286 RUNTIME DESTINATION LOGTALLY)
  install(FILES ${LOGTALLY_PACKAGE_TEXT_DIR}/LOGTALLY.TXT ${LOGTALLY_PACKAGE_TEXT_DIR}/LICENSE.TXT
          ${PROJECT_SOURCE_DIR}/examples/windows/EVENT.BAT DESTINATION LOGTALLY)
else()
  install(TARGETS logtally logtally286 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The man pages compressed, as Debian keeps them (gzip -n: the same bytes
  # from every build).
  set(LOGTALLY_MAN_PAGES)
  foreach(page logtally.1 logtally286.1)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${LOGTALLY_MAN_SOURCE_DIR}/${page}
              ${CMAKE_BINARY_DIR}/man/${page}.gz
      DEPENDS ${LOGTALLY_MAN_SOURCE_DIR}/${page}
      VERBATIM)
    list(APPEND LOGTALLY_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page}.gz)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${LOGTALLY_MAN_PAGES})
  install(FILES ${LOGTALLY_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.png"
          PATTERN "*.md")

  # The examples, made for this install's paths in the build directory
  # (examples/ there): a NAME.in of the source becomes NAME, the rest is
  # copied as it is. debian/rules takes the set-up file, the unit and the
  # timer from there.
  set(LOGTALLY_EXAMPLE_DIR ${CMAKE_BINARY_DIR}/examples)
  file(GLOB_RECURSE example_sources RELATIVE ${PROJECT_SOURCE_DIR}/examples CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/examples/*)
  foreach(example ${example_sources})
    if(example MATCHES "\\.in$")
      string(REGEX REPLACE "\\.in$" "" made ${example})
      configure_file(examples/${example} ${LOGTALLY_EXAMPLE_DIR}/${made} @ONLY USE_SOURCE_PERMISSIONS)
    else()
      configure_file(examples/${example} ${LOGTALLY_EXAMPLE_DIR}/${example} COPYONLY)
    endif()
  endforeach()
  install(DIRECTORY ${LOGTALLY_EXAMPLE_DIR}/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
          USE_SOURCE_PERMISSIONS)

  # The set-up file of the daily run, unless the package installs it
  # (debian/ does, through debhelper): a file that is already there is the
  # sysop's own and is left as it is.
  option(LOGTALLY_INSTALL_DEFAULTS "Install the set-up file default/logtally under the sysconfdir" ON)
  if(LOGTALLY_INSTALL_DEFAULTS)
    # Under the prefix, the place is taken relative to the prefix of the
    # install (cpack's too); /etc for the prefix /usr stays /etc.
    set(defaults_dir ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default)
    string(FIND "${defaults_dir}" "${CMAKE_INSTALL_PREFIX}/" under_prefix)
    if(under_prefix EQUAL 0)
      file(RELATIVE_PATH defaults_dir ${CMAKE_INSTALL_PREFIX} ${defaults_dir})
      set(defaults_dir "\${CMAKE_INSTALL_PREFIX}/${defaults_dir}")
    endif()
    install(CODE "
      if(EXISTS \"\$ENV{DESTDIR}${defaults_dir}/logtally\")
        message(STATUS \"Kept: \$ENV{DESTDIR}${defaults_dir}/logtally\")
      else()
        file(INSTALL \"${LOGTALLY_EXAMPLE_DIR}/default/logtally\" DESTINATION \"${defaults_dir}\")
      endif()")
  endif()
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
set(CPACK_PACKAGE_CONTACT "The LOGTALLY developers <logtally@example.org>")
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
  # A tarball of the install tree for any Linux of the processor: the
  # programs are static (libtinfo included) in the default build. It is
  # unpacked under the prefix the build was made for, /usr/local unless
  # told otherwise:
  #   tar -xzf logtally-3.50-linux-x86_64.tar.gz -C /usr/local --strip-components=1
  set(CPACK_GENERATOR TGZ)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" logtally_system)
  set(CPACK_PACKAGE_FILE_NAME logtally-${LOGTALLY_VERSION}-${logtally_system})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()

include(CPack)
