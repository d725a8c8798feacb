# Fails unless the demangled names of the symbols that LIBRARY exports
# (nm -D --defined-only) are exactly the names of the list EXPECTED: one
# name a line, lines starting with '#' are comments, and "<va_list>" stands
# for VA_LIST, the target's demangled va_list parameter. A name counts once:
# the variants of a constructor or destructor demangle alike.
execute_process(COMMAND ${NM} -D -C --defined-only ${LIBRARY}
                OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(exported "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>"
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.*)$")
    list(APPEND exported "${CMAKE_MATCH_1}")
  endif()
endforeach()

file(STRINGS ${EXPECTED} listed REGEX "^[^#]")
set(expected "")
foreach(name IN LISTS listed)
  string(REPLACE "<va_list>" "${VA_LIST}" name "${name}")
  list(APPEND expected "${name}")
endforeach()

list(REMOVE_DUPLICATES exported)
list(REMOVE_DUPLICATES expected)
set(unexpected ${exported})
list(REMOVE_ITEM unexpected ${expected})
set(missing ${expected})
list(REMOVE_ITEM missing ${exported})
if(unexpected OR missing)
  list(SORT unexpected)
  list(SORT missing)
  string(REPLACE ";" "\n  " unexpected "${unexpected}")
  string(REPLACE ";" "\n  " missing "${missing}")
  message(FATAL_ERROR "exported but not listed:\n  ${unexpected}\nlisted but not exported:\n  ${missing}")
endif()
list(LENGTH exported count)
message(STATUS "exports ok: ${count} names")
