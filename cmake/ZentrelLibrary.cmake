# One library target per folder: every .cpp in the folder belongs to it, so adding a file needs
# no edit here. A platform service keeps one header and one implementation per platform, named
# *_posix.cpp and *_win32.cpp; only the one for the target platform is built.
# POSIX_ONLY names further files of the folder that only build on Linux (the simulator's pty and
# TCP transports, tests that drive a pty or BSD sockets directly).
function(zentrel_platform_sources out)
  cmake_parse_arguments(ARG "" "" "POSIX_ONLY" ${ARGN})
  if(WIN32)
    list(FILTER ${out} EXCLUDE REGEX "_posix(_test)?\\.cpp$")
    foreach(file ${ARG_POSIX_ONLY})
      list(REMOVE_ITEM ${out} ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
  else()
    list(FILTER ${out} EXCLUDE REGEX "_win32(_test)?\\.cpp$")
  endif()
  set(${out} ${${out}} PARENT_SCOPE)
endfunction()

function(zentrel_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;POSIX_ONLY" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  zentrel_platform_sources(sources POSIX_ONLY ${ARG_POSIX_ONLY})
  if(NOT sources)  # a folder whose code is still all in headers
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# One test program per folder of tests/: every *_test.cpp in it.
function(zentrel_tests name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;POSIX_ONLY;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  zentrel_platform_sources(sources POSIX_ONLY ${ARG_POSIX_ONLY})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(CMAKE_CROSSCOMPILING)
    # Each Wine start costs about a second: one CTest entry per program, not per case.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  else()
    # Names from the cases' name generators, never the printed parameter: the same in every
    # build, so CTest keeps timings and --rerun-failed finds the test again.
    # The user's own keyring stays out of the tests; the settings tests choose their service.
    set(properties TIMEOUT 300 ENVIRONMENT ZENTREL_SECRET_SERVICE=off)
    if(ARG_LABELS)
      list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${properties})
  endif()
endfunction()
