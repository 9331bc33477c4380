# The release list of cmake/Releases.cmake written out as the AppStream <releases> and as the
# Debian changelog the package carries.

# A release date (YYYY-MM-DD) as its year, month and day, without leading zeros.
function(zw_release_date_parts iso year_out month_out day_out)
    string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" matched "${iso}")
    if(NOT matched)
        message(FATAL_ERROR "release date '${iso}' is not YYYY-MM-DD")
    endif()
    math(EXPR year "${CMAKE_MATCH_1}")
    math(EXPR month "1${CMAKE_MATCH_2} - 100")
    math(EXPR day "1${CMAKE_MATCH_3} - 100")
    set(${year_out} ${year} PARENT_SCOPE)
    set(${month_out} ${month} PARENT_SCOPE)
    set(${day_out} ${day} PARENT_SCOPE)
endfunction()

# A release date (YYYY-MM-DD) as Debian's changelog writes it: "Tue, 22 Dec 2026 12:00:00 +0000".
function(zw_rfc2822_date iso out)
    zw_release_date_parts("${iso}" year month day)
    # Sakamoto's weekday formula; 0 is Sunday.
    set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    math(EXPR index "${month} - 1")
    list(GET offsets ${index} offset)
    set(y ${year})
    if(month LESS 3)
        math(EXPR y "${y} - 1")
    endif()
    math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET weekdays ${weekday} weekday_name)
    list(GET months ${index} month_name)
    set(${out} "${weekday_name}, ${day} ${month_name} ${year} 12:00:00 +0000" PARENT_SCOPE)
endfunction()

# The same moment as seconds since 1970 (UTC), as dpkg derives SOURCE_DATE_EPOCH from the newest
# changelog entry. Days from the civil date after Howard Hinnant's days_from_civil.
function(zw_release_epoch iso out)
    zw_release_date_parts("${iso}" year month day)
    # The year counted from March, so that the leap day ends it.
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 9")
    else()
        math(EXPR month "${month} - 3")
    endif()
    math(EXPR era "${year} / 400")
    math(EXPR year_of_era "${year} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
    math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR seconds "(${era} * 146097 + ${day_of_era} - 719468) * 86400 + 12 * 3600")
    set(${out} ${seconds} PARENT_SCOPE)
endfunction()

function(zw_xml_escaped text out)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Every release, newest first, written out as `head`, its changes one after the other as the
# function named `item` writes each, and `tail`. In head and tail, @version@, @date@ (YYYY-MM-DD)
# and @rfc2822_date@ stand for the release's, and @name@ for any variable of the caller's.
function(zw_release_text out head item tail)
    set(text "")
    foreach(version IN LISTS ZW_RELEASES)
        set(date "${ZW_RELEASE_${version}_DATE}")
        zw_rfc2822_date("${date}" rfc2822_date)
        string(CONFIGURE "${head}" part @ONLY)
        string(APPEND text "${part}")
        foreach(change IN LISTS ZW_RELEASE_${version}_CHANGES)
            cmake_language(CALL ${item} "${change}" part)
            string(APPEND text "${part}")
        endforeach()
        string(CONFIGURE "${tail}" part @ONLY)
        string(APPEND text "${part}")
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# One change as an item of the metainfo file's list.
function(zw_appstream_item change out)
    zw_xml_escaped("${change}" change)
    set(${out} "          <li>${change}</li>\n" PARENT_SCOPE)
endfunction()

# The <release> elements, indented for the metainfo file.
function(zw_appstream_releases out)
    zw_release_text(xml
        "    <release version=\"@version@\" date=\"@date@\">\n      <description>\n        <ul>\n"
        zw_appstream_item
        "        </ul>\n      </description>\n    </release>\n")
    string(REGEX REPLACE "\n$" "" xml "${xml}")
    set(${out} "${xml}" PARENT_SCOPE)
endfunction()

# One change as a changelog item: "  * " and words wrapped below 80 columns.
function(zw_changelog_item change out)
    string(REPLACE " " ";" words "${change}")
    set(text "  *")
    set(line "  *")
    foreach(word IN LISTS words)
        string(LENGTH "${line} ${word}" length)
        if(length GREATER 78)
            string(APPEND text "\n    ${word}")
            set(line "    ${word}")
        else()
            string(APPEND text " ${word}")
            string(APPEND line " ${word}")
        endif()
    endforeach()
    set(${out} "${text}\n" PARENT_SCOPE)
endfunction()

# The Debian changelog of the package (native: the program's version is the package's).
function(zw_debian_changelog file package maintainer)
    zw_release_text(text
        "@package@ (@version@) unstable; urgency=medium\n\n"
        zw_changelog_item
        "\n -- @maintainer@  @rfc2822_date@\n\n")
    string(REGEX REPLACE "\n\n$" "\n" text "${text}")
    file(WRITE ${file} "${text}")
endfunction()

# The time the build gives what it makes (the files rcc compiles in, the package's members): the
# builder's SOURCE_DATE_EPOCH, as Debian's package builds set it, else the newest release's noon,
# so that the same sources give the same program and package wherever and whenever they are built.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ZW_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    list(GET ZW_RELEASES 0 zw_newest)
    zw_release_epoch(${ZW_RELEASE_${zw_newest}_DATE} ZW_SOURCE_DATE_EPOCH)
endif()
