# The program's releases, newest first: the one list the Debian changelog and the AppStream
# <releases> are made from. The newest entry is the version in the top CMakeLists.txt's
# project(); when that version moves on, the entry below it gets its number written out.
#
#   zw_release(VERSION YYYY-MM-DD "change" "change" ...)
macro(zw_release version date)
    list(APPEND ZW_RELEASES "${version}")
    set(ZW_RELEASE_${version}_DATE "${date}")
    set(ZW_RELEASE_${version}_CHANGES ${ARGN})
endmacro()

zw_release(${PROJECT_VERSION} 2026-12-22
    "Converts the German letters ä ö ü ß Ä Ö Ü between the DOS code pages 437/850 and Windows-1252 in either direction, and leaves every other byte alone."
    "Loads and saves text files byte for byte, takes text from and gives it to the clipboard, and opens a file named on the command line or dropped on the window."
    "Free software under the MIT licence, with a German manual page.")
