# Helpers that give every component library the same shape:
#   <lib>/include/corvane/<name>/...   public headers
#   <lib>/src/...                      sources (*.cpp, picked up automatically)
#   <lib>/tests/...                    GoogleTest sources, one test program per library

set(CORVANE_WARNINGS -Wall -Wextra -Wpedantic -Werror)
# GCC 12's flow-based checks report libstdc++'s own inlined code at -O3
# (array-bounds, restrict, stringop-*, maybe-uninitialized) where nothing is
# wrong; they stay visible as warnings but do not fail an optimised build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND CORVANE_WARNINGS -Wno-error=array-bounds -Wno-error=restrict -Wno-error=stringop-overflow
       -Wno-error=stringop-overread -Wno-error=maybe-uninitialized)
endif()

function(corvane_apply_options target)
  target_compile_options(${target} PRIVATE ${CORVANE_WARNINGS})
  if(CORVANE_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${CORVANE_SANITIZE} -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=${CORVANE_SANITIZE})
  endif()
endfunction()

# corvane_library(<target> [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
function(corvane_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  corvane_apply_options(${target})
endfunction()

# corvane_tests(<library target> [DEPS <targets>...])
function(corvane_tests lib)
  if(NOT CORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(exe ${lib}-tests)
  add_executable(${exe} ${sources})
  target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
                                            ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${exe} PRIVATE ${lib} ${ARG_DEPS} corvane-testing GTest::gtest GTest::gmock GTest::gtest_main)
  corvane_apply_options(${exe})
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "CORVANE_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
endfunction()
