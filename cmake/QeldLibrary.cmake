# qeld_add_library(NAME DIR [DEPENDS lib...])
# One static library per subsystem: every .cpp below DIR (recursively) is a source.
# Headers are included from the repository root, e.g. "platform/kernel/debug_output.h".
function(qeld_add_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c ${dir}/*.S)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()
