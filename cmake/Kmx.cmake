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
