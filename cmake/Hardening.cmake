# Debian's hardening flags for every optimised build, as dpkg-buildflags gives them to Debian's
# own packages (stack protector, _FORTIFY_SOURCE, format checks, RELRO with BIND_NOW; PIE is the
# compiler's default), and stack clash protection: the program opens files it did not make.
# Optimisation and debug information stay with the build type; the sanitizer and fuzz builds
# bring instrumentation of their own, and _FORTIFY_SOURCE needs optimisation, so a Debug build
# goes without.
#
# ZW_HARDENING: AUTO (default) hardens whenever dpkg-buildflags is there (dpkg-dev: `make test`
# and `make package` install it, `make run` does not need it), ON insists on it, OFF leaves it out.
set(ZW_HARDENING AUTO CACHE STRING "Debian's hardening flags: AUTO, ON or OFF")
set_property(CACHE ZW_HARDENING PROPERTY STRINGS AUTO ON OFF)

# Looked up on every configure while missing, so a build folder first configured without
# dpkg-dev is hardened once it is installed.
find_program(ZW_DPKG_BUILDFLAGS dpkg-buildflags)

set(zw_harden OFF)
if(ZW_SANITIZE OR ZW_FUZZ OR CMAKE_BUILD_TYPE STREQUAL "Debug" OR ZW_HARDENING STREQUAL "OFF")
    set(zw_harden OFF)
elseif(ZW_DPKG_BUILDFLAGS)
    set(zw_harden ON)
elseif(ZW_HARDENING STREQUAL "ON")
    message(FATAL_ERROR "ZW_HARDENING=ON needs dpkg-buildflags (package dpkg-dev)")
endif()

# For the package check: a build left unhardened on purpose is not held to hardening-check.
set(ZW_HARDENED ${zw_harden} CACHE INTERNAL "Whether the build uses Debian's hardening flags")

# The flags dpkg-buildflags gives for one kind, without those the build type decides. Asked in
# the source folder, as Debian's package builds ask it: its -ffile-prefix-map then writes that
# folder as "." into the debug information, so that builds in other folders give the same
# binary (the build id is a hash of it all), and sources are named as in the repository.
function(zw_debian_flags kind out)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${ZW_DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-O|^-g")
    set(${out} ${flags} PARENT_SCOPE)
endfunction()

if(zw_harden)
    zw_debian_flags(CPPFLAGS zw_cppflags)
    zw_debian_flags(CXXFLAGS zw_cxxflags)
    zw_debian_flags(LDFLAGS zw_ldflags)
    # Stack clash protection joins hardening=+all only in dpkg versions after Debian 12's;
    # GCC 12 has it. (Control-flow protection, which joined with it, cannot work on Debian 12:
    # its C start-up files lack the marking, so no program linked there gets it.)
    include(CheckCXXCompilerFlag)
    foreach(flag -fstack-clash-protection)
        string(MAKE_C_IDENTIFIER "zw_has${flag}" supported)
        check_cxx_compiler_flag(${flag} ${supported})
        if(${supported} AND NOT flag IN_LIST zw_cxxflags)
            list(APPEND zw_cxxflags ${flag})
        endif()
    endforeach()
    # A build folder outside the sources gets a fixed name of its own (the generated sources).
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${CMAKE_BINARY_DIR}" NORMALIZE zw_build_inside)
    if(NOT zw_build_inside)
        list(APPEND zw_cxxflags "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
    endif()
    add_compile_options(${zw_cppflags} ${zw_cxxflags})
    add_link_options(${zw_ldflags})
    message(STATUS "Hardened with dpkg-buildflags: ${zw_cppflags} ${zw_cxxflags} ${zw_ldflags}")
endif()
