# tindral_add_test: every test executable is registered here, so that its labels are known in
# one place. Each call makes one executable and its CTest tests:
#
#   tindral_add_test(NAME <target>
#     SOURCES <file>...
#     [LIBS <library>...]          linked privately
#     [GTEST | QTEST]              GoogleTest: one CTest test per TEST, named <PREFIX><Suite>.<Test>;
#                                  QtTest: AUTOMOC, one CTest test named <PREFIX><target>
#     [PREFIX <text>]              before every CTest name, e.g. "cli."
#     [TEST_NAME <name>]           QtTest: the CTest name instead of <PREFIX><target>
#     [LABELS <label>...]          CTest labels of all its tests
#     [ENV <NAME=value>...]        environment of its tests
#     [TIMEOUT <seconds>]
#     [DEFINES <NAME=value>...]    compile definitions
#     [DEPENDS <target>...]        built before it: the programs it runs
#     [TSAN_SUPPRESSIONS <file>]   reports that ThreadSanitizer is told are not ours
#     [TSAN_OPTIONS <a=1:b=2>])    more ThreadSanitizer options for its tests
#
# The target `all_tests` builds every test executable (the sanitizer builds need no more). The
# label "threads" marks tests that run threads of ours: the target `threads_tests` builds every
# executable that holds one, and the ThreadSanitizer step of scripts/run-tests.sh builds that
# target and runs `ctest -L threads`.

include_guard(GLOBAL)
include(GoogleTest)

add_custom_target(all_tests)
add_custom_target(threads_tests)

function(tindral_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "GTEST;QTEST" "NAME;PREFIX;TEST_NAME;TIMEOUT;TSAN_SUPPRESSIONS;TSAN_OPTIONS"
                        "SOURCES;LIBS;LABELS;ENV;DEFINES;DEPENDS")
  if(NOT arg_NAME OR NOT arg_SOURCES OR arg_UNPARSED_ARGUMENTS OR (arg_GTEST AND arg_QTEST)
     OR NOT (arg_GTEST OR arg_QTEST))
    message(FATAL_ERROR "tindral_add_test(NAME <target> SOURCES ... GTEST|QTEST ...): "
                        "wrong arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(target ${arg_NAME})

  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS})
  # A test's own code need not be fast, only what it tests: in a Release build it is compiled at
  # -O1, which takes far less time than -O3 (the libraries it links keep their -O3).
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O1>)
  if(arg_GTEST)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  else()
    target_link_libraries(${target} PRIVATE Qt6::Test)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    # The window's tests parse Qt's headers once: the first of them in a folder precompiles
    # QtTest and QtWidgets, the others there reuse it (their compiler options are the same, the
    # folder's test directory among them; where they are not, the compiler reads the headers).
    if("tindral_ui" IN_LIST arg_LIBS)
      get_property(pch_owner DIRECTORY PROPERTY TINDRAL_QTEST_PCH)
      if(pch_owner)
        target_precompile_headers(${target} REUSE_FROM ${pch_owner})
      else()
        target_precompile_headers(${target} PRIVATE <QtTest> <QtWidgets>)
        set_property(DIRECTORY PROPERTY TINDRAL_QTEST_PCH ${target})
      endif()
    endif()
  endif()
  if(arg_DEFINES)
    target_compile_definitions(${target} PRIVATE ${arg_DEFINES})
  endif()
  if(arg_DEPENDS)
    add_dependencies(${target} ${arg_DEPENDS})
  endif()
  set_property(TARGET ${target} PROPERTY TINDRAL_TEST_LABELS ${arg_LABELS})
  add_dependencies(all_tests ${target})
  if("threads" IN_LIST arg_LABELS)
    add_dependencies(threads_tests ${target})
  endif()

  # The tests' properties; a value may be a list (LABELS a;b, ENVIRONMENT A=1;B=2).
  set(property_LABELS "${arg_LABELS}")
  set(property_ENVIRONMENT "${arg_ENV}")
  set(property_TIMEOUT "${arg_TIMEOUT}")
  set(property_ENVIRONMENT_MODIFICATION "")
  if(TINDRAL_SANITIZE MATCHES "thread")
    # Appended as ":name=value...": the ':' parts them from the options the caller set.
    set(tsan_options "")
    if(arg_TSAN_SUPPRESSIONS)
      string(APPEND tsan_options ":suppressions=${arg_TSAN_SUPPRESSIONS}")
    endif()
    if(arg_TSAN_OPTIONS)
      string(APPEND tsan_options ":${arg_TSAN_OPTIONS}")
    endif()
    if(tsan_options)
      set(property_ENVIRONMENT_MODIFICATION "TSAN_OPTIONS=string_append:${tsan_options}")
    endif()
  endif()
  set(properties LABELS ENVIRONMENT TIMEOUT ENVIRONMENT_MODIFICATION)

  if(arg_QTEST)
    if(NOT arg_TEST_NAME)
      set(arg_TEST_NAME ${arg_PREFIX}${target})
    endif()
    add_test(NAME ${arg_TEST_NAME} COMMAND ${target})
    foreach(property IN LISTS properties)
      if(property_${property})
        set_tests_properties(${arg_TEST_NAME} PROPERTIES ${property} "${property_${property}}")
      endif()
    endforeach()
    return()
  endif()

  # GoogleTest's tests are found after the build; CTest then runs a script of ours that sets
  # their properties (gtest_discover_tests's own PROPERTIES would split lists). An executable
  # that is not built has no tests to set.
  gtest_discover_tests(${target} TEST_PREFIX "${arg_PREFIX}" DISCOVERY_TIMEOUT 60
                       TEST_LIST ${target}_TESTS)
  set(values "")
  foreach(property IN LISTS properties)
    if(property_${property})
      string(APPEND values " ${property} [==[${property_${property}}]==]")
    endif()
  endforeach()
  if(values)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake")
    file(WRITE "${script}"
         "if(${target}_TESTS)\n"
         "  set_tests_properties(\${${target}_TESTS} PROPERTIES${values})\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
endfunction()
