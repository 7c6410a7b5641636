# The Windows package: both programs with the README and the man page as
# text, in one zip per architecture (cpack -G ZIP in the build directory).
# The texts have DOS line ends, as Windows editors expect.

set(LOGTALLY_PACKAGE_TEXT_DIR ${CMAKE_BINARY_DIR}/package-texts)
file(MAKE_DIRECTORY ${LOGTALLY_PACKAGE_TEXT_DIR})

function(logtally_write_dos_text text destination)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${destination} "${text}")
endfunction()

file(READ ${CMAKE_SOURCE_DIR}/README.md LOGTALLY_README_TEXT)
logtally_write_dos_text("${LOGTALLY_README_TEXT}" ${LOGTALLY_PACKAGE_TEXT_DIR}/README.TXT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md)
install(FILES ${LOGTALLY_PACKAGE_TEXT_DIR}/README.TXT DESTINATION .)

# The man page formatted as plain ASCII text: no bold, underline or
# colour sequences.
set(LOGTALLY_MAN_PAGE ${CMAKE_SOURCE_DIR}/man/logtally.1)
find_program(LOGTALLY_GROFF NAMES groff)
if(EXISTS ${LOGTALLY_MAN_PAGE} AND LOGTALLY_GROFF)
  execute_process(COMMAND ${LOGTALLY_GROFF} -man -Tascii -P-cbou ${LOGTALLY_MAN_PAGE}
                  OUTPUT_VARIABLE LOGTALLY_MAN_TEXT RESULT_VARIABLE LOGTALLY_GROFF_RESULT)
  if(NOT LOGTALLY_GROFF_RESULT EQUAL 0)
    message(FATAL_ERROR "groff could not format ${LOGTALLY_MAN_PAGE}")
  endif()
  logtally_write_dos_text("${LOGTALLY_MAN_TEXT}" ${LOGTALLY_PACKAGE_TEXT_DIR}/LOGTALLY.TXT)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LOGTALLY_MAN_PAGE})
  install(FILES ${LOGTALLY_PACKAGE_TEXT_DIR}/LOGTALLY.TXT DESTINATION .)
elseif(EXISTS ${LOGTALLY_MAN_PAGE})
  message(WARNING "groff not found: the package goes without the man page")
endif()

install(TARGETS logtally logtally286 RUNTIME DESTINATION .)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(LOGTALLY_PACKAGE_ARCH win64)
else()
  set(LOGTALLY_PACKAGE_ARCH win32)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME logtally)
set(CPACK_PACKAGE_FILE_NAME logtally-${LOGTALLY_PACKAGE_ARCH})
# Unpacked straight into the BBS's directory: no folder of its own.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES TRUE)
include(CPack)
