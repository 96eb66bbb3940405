# qeld_add_tests(DIR LIBRARIES lib...)
# Each *_test.cpp below DIR becomes its own test executable, named after the file,
# linked with GoogleTest and the given libraries. Test cases are discovered when ctest runs.
# Test executables named in QELD_FIXED_PORT_TESTS use the launcher's fixed ports (the package
# service's and the game channel's); they take one lock so that ctest never runs two of them at once
# when the machine gives them no network namespace of their own.
set(QELD_FIXED_PORT_TESTS launcher_e2e_test launcher_endings_test)
# Test suites named *WithoutDescriptors take every free descriptor of their process for a while.
# UndefinedBehaviorSanitizer's vptr check cannot work then (the reason is in
# tools/sanitizers/ubsan_no_free_descriptors.supp), so under it those suites, and only they, run
# with that file's suppressions instead of ubsan.supp's.
set(QELD_NO_FREE_DESCRIPTOR_SUITES "*WithoutDescriptors*.*")
function(qeld_add_tests dir)
  cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(test_source IN LISTS tests)
    get_filename_component(test_name ${test_source} NAME_WE)
    add_executable(${test_name} ${test_source})
    target_link_libraries(${test_name} PRIVATE ${ARG_LIBRARIES} test_support GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${test_name} PRIVATE
      QELD_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QELD_BINARY_DIR="${PROJECT_BINARY_DIR}")
    set(lock "")
    if(test_name IN_LIST QELD_FIXED_PORT_TESTS)
      set(lock RESOURCE_LOCK launcher_fixed_ports)
    endif()
    set(discovery DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30
      PROPERTIES ENVIRONMENT "QELD_TEST_TMP=${PROJECT_BINARY_DIR}/test-scratch" ${lock})
    file(READ ${test_source} text)
    if(QELD_SANITIZE MATCHES "undefined" AND text MATCHES "WithoutDescriptors")
      gtest_discover_tests(${test_name} TEST_FILTER "-${QELD_NO_FREE_DESCRIPTOR_SUITES}" ${discovery})
      # The options' later suppressions= wins.
      gtest_discover_tests(${test_name} TEST_FILTER "${QELD_NO_FREE_DESCRIPTOR_SUITES}" ${discovery}
        ENVIRONMENT_MODIFICATION "UBSAN_OPTIONS=string_append::suppressions=${PROJECT_SOURCE_DIR}/tools/sanitizers/ubsan_no_free_descriptors.supp")
    else()
      gtest_discover_tests(${test_name} ${discovery})
    endif()
  endforeach()
endfunction()
