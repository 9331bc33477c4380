# Run at install time (cmake --install, cpack): installs the lintian overrides of
# ZW_OVERRIDES_SOURCE as ZW_OVERRIDES_DESTINATION, leaving out each override of a tag the
# lintian here does not know. Some tags exist only in newer lintian versions, and an older one
# rejects an override of a tag it does not know (alien-tag) as an error. Asked when the package
# is made, so a package made on either release carries what that release's lintian takes; with
# no lintian here (nothing checks the package) every override goes in.
find_program(zw_explain_tags lintian-explain-tags)
set(zw_known_tags "")
if(zw_explain_tags)
    execute_process(COMMAND ${zw_explain_tags} --list-tags
                    OUTPUT_VARIABLE zw_known_tags RESULT_VARIABLE zw_listed)
    if(NOT zw_listed EQUAL 0)
        message(FATAL_ERROR "lintian-explain-tags --list-tags failed")
    endif()
endif()

file(STRINGS ${ZW_OVERRIDES_SOURCE} zw_lines)
set(zw_kept "")
set(zw_comment "") # comment lines go with the override below them
foreach(zw_line IN LISTS zw_lines)
    if(zw_line MATCHES "^#")
        string(APPEND zw_comment "${zw_line}\n")
        continue()
    endif()
    if(zw_explain_tags AND zw_line MATCHES "^[^ ]+: ([^ ]+)")
        string(FIND "\n${zw_known_tags}" "\n${CMAKE_MATCH_1}\n" zw_known)
        if(zw_known EQUAL -1)
            message(STATUS "lintian here knows no tag ${CMAKE_MATCH_1}: its override is left out")
            set(zw_comment "")
            continue()
        endif()
    endif()
    string(APPEND zw_kept "${zw_comment}${zw_line}\n")
    set(zw_comment "")
endforeach()

# Written in place rather than staged: installs into several prefixes may run at once.
set(zw_installed "$ENV{DESTDIR}${ZW_OVERRIDES_DESTINATION}")
message(STATUS "Installing: ${zw_installed}")
file(WRITE "${zw_installed}" "${zw_kept}")
file(CHMOD "${zw_installed}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${zw_installed}")
