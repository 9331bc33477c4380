# The identity defined in the top CMakeLists.txt, generated for the code (zw_identity, a header
# without dependencies) and for the shell checks (a file they source from the build folder).
set(zw_generated_dir ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/ProgramIdentity.h.in ${zw_generated_dir}/ProgramIdentity.h
               @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/ProgramIdentity.sh.in
               ${zw_generated_dir}/ProgramIdentity.sh @ONLY)
add_library(zw_identity INTERFACE)
target_include_directories(zw_identity INTERFACE ${zw_generated_dir})
