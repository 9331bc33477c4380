# `make package`: a Debian package of the program, its menu entry, its icons and its AppStream
# description, installed under /usr. The libraries it links come from the binary itself
# (dpkg-shlibdeps); what it only opens at run time is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZW_EXECUTABLE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZW_DISPLAY_NAME} <${ZW_EXECUTABLE_NAME}@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "repairs German umlauts in text moved between DOS and Windows")
# The summary is the first line of the package description; these lines follow it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zeichwandel converts exactly the seven German letters ä, ö, ü, ß, Ä, Ö and Ü
between the DOS code pages 437/850 and Windows-1252, in either direction,
and leaves every other byte alone. Load a text file or paste from the
clipboard, convert, then save or copy it back. German user interface.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window font and Qt's German texts for its own dialogs are files, not linked libraries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, qt6-translations-l10n")
# Qt's platform plugin for Wayland desktops; without it the window still opens through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

# The same sources give the same package, whoever builds it where and when: CPack dates every
# member by SOURCE_DATE_EPOCH (the build's, see ReleaseNotes.cmake, unless cpack is given one),
# and the folders are 755 whatever the umask.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
    "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n    set(ENV{SOURCE_DATE_EPOCH} ${ZW_SOURCE_DATE_EPOCH})\nendif()\n")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# What Debian asks of every package beside the program: the licence in its machine-readable
# copyright format, the changelog and the manual page, compressed as dpkg does it (gzip -9n:
# no name, no time stamp, so the same sources give the same package).
set(zw_doc_dir ${CMAKE_BINARY_DIR}/doc)
set(zw_package_doc ${CMAKE_INSTALL_DATADIR}/doc/${ZW_EXECUTABLE_NAME})

# The copyright file carries the licence text of LICENSE, in the format's indented paragraphs.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE zw_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" zw_copyright_line "${zw_license}")
set(zw_copyright "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" zw_license_text "${zw_license}")
string(REGEX REPLACE "\n+$" "" zw_license_text "${zw_license_text}")
string(REPLACE "\n\n" "\n.\n" zw_license_text "${zw_license_text}")
string(REPLACE "\n" "\n " zw_license_text "${zw_license_text}")
file(WRITE ${zw_doc_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${ZW_DISPLAY_NAME}

Files: *
Copyright: ${zw_copyright}
License: Expat
Comment: The MIT licence as in the file LICENSE of the sources.

License: Expat
 ${zw_license_text}
")

zw_debian_changelog(${zw_doc_dir}/changelog ${ZW_EXECUTABLE_NAME}
                    "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")

# The manual page is German; it is also the one `man` finds without a German locale.
list(GET ZW_RELEASES 0 zw_newest_release)
set(ZW_MAN_DATE ${ZW_RELEASE_${zw_newest_release}_DATE})
configure_file(${CMAKE_SOURCE_DIR}/man/${ZW_EXECUTABLE_NAME}.1.in
               ${zw_doc_dir}/${ZW_EXECUTABLE_NAME}.1 @ONLY)

set(zw_compressed ${zw_doc_dir}/changelog.gz ${zw_doc_dir}/${ZW_EXECUTABLE_NAME}.1.gz)
add_custom_command(OUTPUT ${zw_compressed}
    COMMAND gzip -9nkf changelog ${ZW_EXECUTABLE_NAME}.1
    WORKING_DIRECTORY ${zw_doc_dir}
    DEPENDS ${zw_doc_dir}/changelog ${zw_doc_dir}/${ZW_EXECUTABLE_NAME}.1
    COMMENT "Compressing the changelog and the manual page"
    VERBATIM)
add_custom_target(zw_package_docs ALL DEPENDS ${zw_compressed})

install(FILES ${zw_doc_dir}/copyright ${zw_doc_dir}/changelog.gz DESTINATION ${zw_package_doc})
install(FILES ${zw_doc_dir}/${ZW_EXECUTABLE_NAME}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${zw_doc_dir}/${ZW_EXECUTABLE_NAME}.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/de/man1)

# Tags lintian gives for what is right here, each with the reason beside it; those of tags the
# lintian where the package is made does not know are left out (see LintianOverrides.cmake).
install(CODE "
    set(ZW_OVERRIDES_SOURCE \"${CMAKE_SOURCE_DIR}/resources/debian/lintian-overrides\")
    set(ZW_OVERRIDES_DESTINATION
        \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/lintian/overrides/${ZW_EXECUTABLE_NAME}\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/LintianOverrides.cmake\")")

# A stripped package binary also loses the compiler's notes (.comment, .note), as dh_strip
# strips Debian's own packages; CPACK_STRIP_FILES alone keeps them.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${ZW_EXECUTABLE_NAME}\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
include(CPack)
