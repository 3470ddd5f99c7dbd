# Installing: the program, its manual (gzipped, as Debian has manuals) and
# in the documentation folder the licence in Debian's machine-readable
# copyright format and the changelog, which the MIT License asks to go with
# every copy; the Debian package holds the same files.
include(GNUInstallDirs)
configure_file(man/keyfit.1.in keyfit.1 @ONLY)
install(TARGETS keyfit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
find_program(KEYFIT_GZIP gzip REQUIRED)
configure_file(packaging/changelog changelog COPYONLY)
foreach(document keyfit.1 changelog)
  # -n keeps name and time out of the header, so the package is reproducible.
  add_custom_command(OUTPUT ${document}.gz
                     COMMAND ${KEYFIT_GZIP} -9n -k -f ${document}
                     DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${document}
                     WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} VERBATIM)
endforeach()
add_custom_target(documents ALL DEPENDS keyfit.1.gz changelog.gz)
file(STRINGS packaging/changelog newest_entry LIMIT_COUNT 1)
if(NOT newest_entry MATCHES "^keyfit \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry (${newest_entry}) is not for keyfit ${PROJECT_VERSION}")
endif()
# The copyright file's licence is the text of LICENSE, each line indented and
# each blank line a lone dot.
file(READ LICENSE license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" license_copyright "${license}")
set(KEYFIT_COPYRIGHT "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright [^\n]*\n+" "" license_terms "${license}")
string(STRIP "${license_terms}" license_terms)
string(REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REPLACE "\n" "\n " KEYFIT_LICENSE_TERMS " ${license_terms}")
configure_file(packaging/copyright.in copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/keyfit.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
