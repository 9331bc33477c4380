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
include(CPack)
