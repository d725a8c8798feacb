# Checks that the files of one library include only headers of the
# libraries it may use (its own and those it depends on, directly or not).
# Run by the build for every kmx_library (see Kmx.cmake) as
#   cmake -DLIST=<file> [-DSTAMP=<file>] -P CheckIncludes.cmake
# where the LIST file sets LIBRARY (the target), ALLOWED (the library
# directories it may include from, such as Basic or v_Basic) and FILES.
# Project headers are included as "<library directory>/<file>"; system
# headers (<...>) are not checked.
cmake_minimum_required(VERSION 3.25)
include("${LIST}")

set(failed FALSE)
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
    if(NOT header MATCHES "^([^/]+)/")
      message(NOTICE "${file}: #include \"${header}\": project headers are named as \"<library directory>/<file>\"")
      set(failed TRUE)
      continue()
    endif()
    set(dir "${CMAKE_MATCH_1}")
    if(NOT dir IN_LIST ALLOWED)
      string(REPLACE ";" ", " allowedText "${ALLOWED}")
      message(NOTICE "${file}: #include \"${header}\": library ${LIBRARY} does not depend on the library in "
                         "${dir}/ (it may include from: ${allowedText}); add it to DEPENDS of kmx_library(${LIBRARY})")
      set(failed TRUE)
    endif()
  endforeach()
endforeach()

if(failed)
  message(FATAL_ERROR "include layering of ${LIBRARY} is broken")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
