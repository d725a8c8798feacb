# Helpers shared by the library and test directories.

set(KMX_KERNEL_ROOT "${PROJECT_SOURCE_DIR}/Kernel/common/src")
set(KMX_VISION_ROOT "${PROJECT_SOURCE_DIR}/VisualSensing/common/src")

option(KMX_CHECK_HEADERS "Check every library's include layering and that each header compiles alone" ON)

# kmx_library(<target> SOURCES ... [DEPENDS ...])
# One library of the system: one directory, one static target. DEPENDS
# names the libraries it uses; they must be defined before it (lowest
# first). Two checks run with the build (KMX_CHECK_HEADERS):
# - the library's files include only headers of its own directory and of
#   the directories of the libraries it depends on, directly or not
#   (cmake/CheckIncludes.cmake; the include roots themselves are shared);
# - every header of the directory compiles on its own, twice in a row
#   (target <target>_headers).
function(kmx_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC "${KMX_KERNEL_ROOT}" "${KMX_VISION_ROOT}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY KMX_LIBRARIES ${target})

  # The directories this library may include from.
  get_filename_component(dir "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  set(allowed "${dir}")
  foreach(dep IN LISTS ARG_DEPENDS)
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "kmx_library(${target}): DEPENDS names ${dep}, which is not defined (yet)")
    endif()
    get_property(depAllowed TARGET ${dep} PROPERTY KMX_ALLOWED_DIRS)
    list(APPEND allowed ${depAllowed})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(TARGET ${target} PROPERTY KMX_ALLOWED_DIRS "${allowed}")

  if(NOT KMX_CHECK_HEADERS)
    return()
  endif()
  file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  set(files ${headers})
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(source "${source}" ABSOLUTE)
    list(APPEND files "${source}")
  endforeach()

  set(list "${CMAKE_CURRENT_BINARY_DIR}/${target}.includes.cmake")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.includes.stamp")
  file(GENERATE OUTPUT "${list}" CONTENT "set(LIBRARY ${target})\nset(ALLOWED \"${allowed}\")\nset(FILES \"${files}\")\n")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DLIST=${list} -DSTAMP=${stamp} -P "${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake"
    DEPENDS ${files} "${list}" "${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake"
    COMMENT "Checking the include layering of ${target}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_includes)

  set(units "")
  foreach(header IN LISTS headers)
    get_filename_component(name "${header}" NAME_WE)
    set(unit "${CMAKE_CURRENT_BINARY_DIR}/headers/${name}.cpp")
    file(GENERATE OUTPUT "${unit}"
      CONTENT "// Generated: the header compiles alone, and its include guard holds.\n#include \"${dir}/${name}.h\"\n#include \"${dir}/${name}.h\"\n")
    list(APPEND units "${unit}")
  endforeach()
  if(units)
    add_library(${target}_headers OBJECT ${units})
    target_link_libraries(${target}_headers PRIVATE ${target})
  endif()
endfunction()

# kmx_test(<target> SOURCES ... LIBS ...)
# One test executable per library, linked with the test support library
# (tests/support); each test case is a CTest test.
function(kmx_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} kmx_test_support GTest::gtest GTest::gtest_main)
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

# ---- fuzzing (KMX_BUILD_FUZZ, clang only)

set(KMX_FUZZ_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

# kmx_fuzz_instrument()
# Compiles every project library, and the shared library's own unit, with
# coverage and the sanitizers, so that libFuzzer sees inside them. The
# shared library leaves the runtimes' symbols to the fuzz executable that
# loads it (api/CMakeLists.txt drops its -Wl,--no-undefined in this build).
function(kmx_fuzz_instrument)
  get_property(libs GLOBAL PROPERTY KMX_LIBRARIES)
  foreach(lib IN LISTS libs)
    target_compile_options(${lib} PRIVATE ${KMX_FUZZ_SANITIZE} -fsanitize=fuzzer-no-link)
  endforeach()
  if(TARGET tolv_qksdk)
    target_compile_options(tolv_qksdk PRIVATE ${KMX_FUZZ_SANITIZE} -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# kmx_fuzz_target(<target> SOURCES ... LIBS ... [LINK_OPTIONS ...])
# A libFuzzer executable <target> and <target>_replay, the same sources with
# a plain main that feeds the files named on its command line once (for crash
# files, without libFuzzer's own machinery in the way). fuzz/FuzzSupport.h is
# on the include path.
function(kmx_fuzz_target target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LINK_OPTIONS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${KMX_FUZZ_SANITIZE} -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE ${KMX_FUZZ_SANITIZE} -fsanitize=fuzzer ${ARG_LINK_OPTIONS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/fuzz")

  add_executable(${target}_replay ${ARG_SOURCES} "${PROJECT_SOURCE_DIR}/fuzz/FuzzReplay.cpp")
  target_compile_options(${target}_replay PRIVATE ${KMX_FUZZ_SANITIZE})
  target_link_options(${target}_replay PRIVATE ${KMX_FUZZ_SANITIZE} ${ARG_LINK_OPTIONS})
  target_link_libraries(${target}_replay PRIVATE ${ARG_LIBS})
  target_include_directories(${target}_replay PRIVATE "${PROJECT_SOURCE_DIR}/fuzz")

  set_property(GLOBAL APPEND PROPERTY KMX_FUZZ_TARGETS ${target})
endfunction()

# kmx_fuzz_manifest()
# Writes <build>/fuzz-targets.txt, one line per target: name, fuzzer binary,
# replay binary (tab-separated). scripts/fuzz.sh runs what it lists.
function(kmx_fuzz_manifest)
  get_property(targets GLOBAL PROPERTY KMX_FUZZ_TARGETS)
  set(content "")
  foreach(t IN LISTS targets)
    string(APPEND content "${t}\t$<TARGET_FILE:${t}>\t$<TARGET_FILE:${t}_replay>\n")
  endforeach()
  file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/fuzz-targets.txt" CONTENT "${content}")
endfunction()

# ---- benchmarks (KMX_BUILD_BENCH)

# kmx_bench(<target> [OWN_MAIN] SOURCES ... LIBS ...)
# One Google Benchmark executable per library, with the library's main, or
# with a main among its sources (OWN_MAIN; bench/BenchRatios.h has one that
# also prints ratios against peers).
function(kmx_bench target)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  if(ARG_OWN_MAIN)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  else()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  endif()
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/bench")
endfunction()
