# Strict warnings for the project's own targets only; third-party headers come in as system
# includes, so their warnings stay out of our builds.
function(quorvel_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
                                           -Wno-missing-field-initializers)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wshadow=local)
  endif()
  if(QUORVEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(QUORVEL_FUZZ)
    # Coverage for libFuzzer on every target of ours; the fuzz targets add the fuzzer's main.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                                             -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(QUORVEL_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
  if(QUORVEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# A GoogleTest executable registered with ctest. Usage:
#   quorvel_gtest(NAME name SOURCES a.cpp b.cpp LIBS lib... [LABELS x11] [ENV VAR=value...]
#                 [WRAPPER script])
# WRAPPER runs each test (and the listing of its tests) through a script that sets up what the
# test needs around it, such as a private D-Bus session.
function(quorvel_gtest)
  cmake_parse_arguments(T "" "NAME;WRAPPER" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  quorvel_target_defaults(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Every test process runs in its own temporary data and settings folders (scripts/test-env.sh),
  # never in those of the person running the tests. gtest_discover_tests (CMake 3.25) splits
  # list-valued properties, so an ENVIRONMENT of more than one variable would keep only the
  # first: the test's own variables go through `cmake -E env` after the wrapper, so they win.
  set(emulator "/bin/sh;${PROJECT_SOURCE_DIR}/scripts/test-env.sh;${CMAKE_COMMAND};-E;env;QUORVEL_TESTING=1;${T_ENV}")
  if(T_WRAPPER)
    set(emulator "${T_WRAPPER};${emulator}")
  endif()
  set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
  set(props ENVIRONMENT "QUORVEL_TESTING=1")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
