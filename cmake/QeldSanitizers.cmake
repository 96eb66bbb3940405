# Sanitizer and fuzzing builds (clang). Both are off by default; tools/sanitize.sh and
# tools/fuzz.sh configure their own build folders with them.
#
# QELD_SANITIZE   sanitizers for every target: "address,undefined" or "thread" ("" = none).
#                 A report ends the process through the run-time options (halt_on_error, set by
#                 tools/sanitizers/clang_tree.sh), so a test that causes one fails; the checks stay
#                 recoverable because only those can be suppressed for a system library.
# QELD_FUZZ       builds the libFuzzer targets in fuzz/. Every object is compiled with the fuzzer's
#                 coverage (-fsanitize=fuzzer-no-link), so one build tree serves the fuzz targets
#                 and the sanitizer test suite alike; only the fuzz targets link libFuzzer itself.
set(QELD_SANITIZE "" CACHE STRING "Sanitizers for every target: address,undefined or thread (clang)")
option(QELD_FUZZ "Build the libFuzzer targets in fuzz/ (clang)" OFF)

if(QELD_SANITIZE OR QELD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QELD_SANITIZE and QELD_FUZZ need clang (CC=clang CXX=clang++)")
  endif()
endif()

if(QELD_SANITIZE)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=${QELD_SANITIZE};-fno-omit-frame-pointer>")
  add_link_options(-fsanitize=${QELD_SANITIZE})
endif()

if(QELD_FUZZ)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=fuzzer-no-link>")
endif()
