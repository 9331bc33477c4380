# Included by the top CMakeLists.txt before any target exists, when ZW_FUZZ is on: every library
# of the project gets libFuzzer's coverage hooks and the address and undefined-behaviour
# sanitizers, so a fault deep inside the toolkit shows up where it happens.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZW_FUZZ needs clang (configure with CC=clang CXX=clang++)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
