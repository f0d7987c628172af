# Helpers so each module directory declares itself in a few lines.

# mudlark_module(NAME SOURCES a.cpp b.cpp DEPS other_targets...)
# Makes a static library mudlark_NAME whose headers are included as "engine/core/x.h" etc.
function(mudlark_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(mudlark_${name} STATIC ${M_SOURCES})
  target_include_directories(mudlark_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(mudlark_${name} PUBLIC ${M_DEPS})
endfunction()

# mudlark_test(NAME SOURCES a_test.cpp DEPS mudlark_x ...)
function(mudlark_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Registered by their names alone: a printed parameter value (bytes, heap addresses) would make the name
  # change from build to build, so a failing case could not be named, filtered or compared across runs.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ENVIRONMENT "MUDLARK_TEST=1")
endfunction()

# Adds every direct subdirectory of the current one that has a CMakeLists.txt,
# so parallel work on separate modules never edits a shared list.
function(mudlark_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
