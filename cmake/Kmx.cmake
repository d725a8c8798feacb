# Helpers shared by the library and test directories.

set(KMX_KERNEL_ROOT "${PROJECT_SOURCE_DIR}/Kernel/common/src")
set(KMX_VISION_ROOT "${PROJECT_SOURCE_DIR}/VisualSensing/common/src")

# kmx_library(<target> SOURCES ... [DEPENDS ...])
# One library of the system: one directory, one static target.
function(kmx_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC "${KMX_KERNEL_ROOT}" "${KMX_VISION_ROOT}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY KMX_LIBRARIES ${target})
endfunction()

# kmx_test(<target> SOURCES ... LIBS ...)
# One test executable per library; each test case is a CTest test.
function(kmx_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
endfunction()

# kmx_add_googletest()
# Cross builds: googletest for the target, from Debian's sources (package
# googletest). Its own sources are not held to the project's -Werror.
function(kmx_add_googletest)
  set(KMX_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "googletest sources built for cross builds")
  if(NOT EXISTS "${KMX_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "no googletest sources in ${KMX_GOOGLETEST_SOURCE_DIR}: install Debian's googletest")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory("${KMX_GOOGLETEST_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  foreach(t IN ITEMS gtest gtest_main)
    get_target_property(opts ${t} COMPILE_OPTIONS)
    if(opts)
      list(REMOVE_ITEM opts -Werror)
      set_target_properties(${t} PROPERTIES COMPILE_OPTIONS "${opts}")
    endif()
  endforeach()
endfunction()
