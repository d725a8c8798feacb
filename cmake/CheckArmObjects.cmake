# Checks that each file of OBJECTS exists and is a 32-bit little-endian ARM
# ELF relocatable object:
#   cmake -DOBJECTS=<file;...> -P CheckArmObjects.cmake
cmake_minimum_required(VERSION 3.25)
foreach(object IN LISTS OBJECTS)
  if(NOT EXISTS "${object}")
    message(FATAL_ERROR "${object} was not emitted")
  endif()
  # e_ident (magic, class 1 = 32 bits, data 1 = little-endian), e_type 1
  # (relocatable) at offset 16, e_machine 40 (ARM) at offset 18.
  file(READ "${object}" head LIMIT 20 HEX)
  string(SUBSTRING "${head}" 0 12 ident)
  string(SUBSTRING "${head}" 32 8 typeMachine)
  if(NOT ident STREQUAL "7f454c460101" OR NOT typeMachine STREQUAL "01002800")
    message(FATAL_ERROR "${object} is not a 32-bit ARM object file (header ${head})")
  endif()
endforeach()
