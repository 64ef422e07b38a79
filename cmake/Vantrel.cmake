# Shared build rules: every module is a folder whose public headers sit at its top,
# internals in detail/, tests in tests/. Sources are found by glob so that adding a
# file to a module needs no edit here.

set(VANTREL_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# vantrel_library(<target> [STATIC] [LIBS <libs>...] [EXCLUDE <regex>...])
# Builds the module in the current folder (its *.cpp and detail/*.cpp) as a shared library,
# so that the framework's types are one copy across plug-ins and dynamic_cast works.
function(vantrel_library target)
  cmake_parse_arguments(ARG "STATIC" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/detail/*.cpp)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${pattern}")
  endforeach()
  if(ARG_STATIC)
    add_library(${target} STATIC ${srcs})
  else()
    add_library(${target} SHARED ${srcs})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${VANTREL_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS} Threads::Threads)
  if(NOT ARG_STATIC)
    install(TARGETS ${target} LIBRARY DESTINATION lib)
  endif()
endfunction()

# vantrel_program(<target> <name> SOURCES <files>... LIBS <libs>...)
function(vantrel_program target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name})
  target_compile_options(${target} PRIVATE ${VANTREL_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  install(TARGETS ${target} RUNTIME DESTINATION bin)
endfunction()

# vantrel_tests(<target> LIBS <libs>...)
# One GoogleTest program from tests/*.cpp of the current module, each test registered with CTest.
function(vantrel_tests target)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  list(APPEND srcs ${ARG_SOURCES})
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_options(${target} PRIVATE ${VANTREL_WARNINGS})
  target_compile_definitions(${target} PRIVATE
    VANTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VANTREL_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests"
    VANTREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VANTREL_PLUGIN_PATH=${CMAKE_BINARY_DIR}/lib")
endfunction()

include(GoogleTest)
