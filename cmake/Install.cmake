# Where `cmake --install` and the Debian package put Onirka, so that desktops list it,
# software centres describe it and icon themes find its picture.
include(GNUInstallDirs)

# One id names the desktop entry and the metainfo file: AppStream links the two through
# <launchable>, and a mismatch hides the program from software centres.
set(ONIRKA_APP_ID io.github.onirka.Onirka)

# The program built for the prefix being installed to: it loads its module from that prefix
# alone, so a prefix it was not built for would leave it without one.
set(ONIRKA_CHOOSE_PROGRAM "")
foreach(prefix program IN ZIP_LISTS ONIRKA_INSTALL_PREFIXES ONIRKA_INSTALLED_PROGRAMS)
  string(APPEND ONIRKA_CHOOSE_PROGRAM
    "if(CMAKE_INSTALL_PREFIX STREQUAL \"${prefix}\")\n"
    "  set(onirka_program \"$<TARGET_FILE:${program}>\")\n"
    "endif()\n")
endforeach()
string(CONFIGURE [[
  set(onirka_program "")
  @ONIRKA_CHOOSE_PROGRAM@
  if(NOT onirka_program)
    message(FATAL_ERROR "Onirka finds its screen-reader module only under the prefix it was "
      "configured for (@CMAKE_INSTALL_PREFIX@, and @ONIRKA_PACKAGE_PREFIX@ for the package): to "
      "install under ${CMAKE_INSTALL_PREFIX}, configure with -DCMAKE_INSTALL_PREFIX=${CMAKE_INSTALL_PREFIX}")
  endif()
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_BINDIR@" TYPE EXECUTABLE
       FILES "${onirka_program}")
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND "@CMAKE_STRIP@"
                            "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_BINDIR@/onirka"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
]] ONIRKA_INSTALL_PROGRAM @ONLY)
install(CODE "${ONIRKA_INSTALL_PROGRAM}")
install(TARGETS onirka_accessibility onirka_fonts LIBRARY DESTINATION ${ONIRKA_MODULE_DIR})
# A stripped install (the package's) also drops the compiler's version notes, as Debian's own
# packaging does: they are of no use to anyone running the program.
string(CONFIGURE [[
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND "@CMAKE_OBJCOPY@" --remove-section=.comment --remove-section=.note
                            "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_BINDIR@/onirka"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
]] ONIRKA_STRIP_NOTES @ONLY)
install(CODE "${ONIRKA_STRIP_NOTES}")
install(FILES ${PROJECT_SOURCE_DIR}/resources/onirka.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME ${ONIRKA_APP_ID}.desktop)
install(FILES ${PROJECT_SOURCE_DIR}/resources/onirka.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME ${ONIRKA_APP_ID}.metainfo.xml)
# The desktop's icons at every size a theme looks up, and the scalable one (tools/make_icons.cpp).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icon/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Manual pages and the changelog are installed compressed, as man and Debian expect; -n keeps
# the file's name and time out of the archive, so the same text always gives the same bytes.
function(onirka_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${source} ${output}
    DEPENDS ${source} VERBATIM)
endfunction()
set(ONIRKA_DOC_DIR ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${ONIRKA_DOC_DIR}/man ${ONIRKA_DOC_DIR}/man-pl)
onirka_gzip(${PROJECT_SOURCE_DIR}/resources/man/onirka.1 ${ONIRKA_DOC_DIR}/man/onirka.1.gz)
onirka_gzip(${PROJECT_SOURCE_DIR}/resources/man/onirka.pl.1 ${ONIRKA_DOC_DIR}/man-pl/onirka.1.gz)
onirka_gzip(${PROJECT_SOURCE_DIR}/resources/debian/changelog ${ONIRKA_DOC_DIR}/changelog.gz)
add_custom_target(onirka_docs ALL DEPENDS
  ${ONIRKA_DOC_DIR}/man/onirka.1.gz ${ONIRKA_DOC_DIR}/man-pl/onirka.1.gz
  ${ONIRKA_DOC_DIR}/changelog.gz)
install(FILES ${ONIRKA_DOC_DIR}/man/onirka.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ONIRKA_DOC_DIR}/man-pl/onirka.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/pl/man1)
# The machine-readable copyright and the changelog, where Debian's tools look for them.
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright ${ONIRKA_DOC_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package (`make package`).
set(CPACK_PACKAGE_NAME onirka)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zespół Onirki")
set(CPACK_PACKAGE_CONTACT "Zespół Onirki <onirka@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small Polish dream dictionary")
# Without this CPack would describe the package with its own placeholder text; the lines
# are wrapped because Debian wants the long description short of 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
  "Onirka is a small desktop dream dictionary (sennik). Type the name of a
thing seen in a dream and it shows what the thing foretells, from a list
of symbols kept inside the program. The dictionary's texts are in Polish.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The project's site, named by the reverse of its application id.
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://onirka.github.io/)
# Where Verdana is missing the window's text is set in DejaVu Sans; no library pulls it in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
# Debian files dictionaries and the programs that look words up in them under text (games is
# for games, and its review rejects a package there that has none).
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps reads the libraries the program really links, so the dependencies follow
# the build machine's libraries instead of a list that goes stale.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The usual build keeps debugging symbols; users do not need them in the package.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${ONIRKA_PACKAGE_PREFIX})
set(CPACK_GENERATOR DEB)
include(CPack)
