# Installs the build tree BUILD_DIR into PREFIX (made anew) and builds the
# program of SOURCE against it both ways a user's build finds the library:
# through the CMake package (configured in WORK/package with GENERATOR,
# MAKE_PROGRAM, CXX and, for a cross build, TOOLCHAIN) and through
# pkg-config (compiled with CXX into WORK/pkgconfig). Runs both, through
# EMULATOR when it is set; FLAGS go to every compile and link.
macro(step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${command}\n${out}")
  endif()
endmacro()

macro(run program)
  step(${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${PREFIX}/lib" ${EMULATOR} ${program})
  if(NOT out MATCHES "error caught, memory allocated and freed")
    message(FATAL_ERROR "${program}: unexpected output\n${out}")
  endif()
  message(STATUS "${program}: ${out}")
endmacro()

file(REMOVE_RECURSE "${PREFIX}" "${WORK}")
step(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}")

# The CMake package, found on the prefix path as a user names it; a cross
# build finds packages only below the target's root, so it also names the
# package's directory.
set(configure ${CMAKE_COMMAND} -S "${SOURCE}" -B "${WORK}/package" -G "${GENERATOR}"
    "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_CXX_FLAGS=${FLAGS}"
    "-DCMAKE_PREFIX_PATH=${PREFIX}")
if(TOOLCHAIN)
  list(APPEND configure "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}" "-Dtolv_qksdk_DIR=${PREFIX}/lib/cmake/tolv_qksdk")
endif()
step(${configure})
step(${CMAKE_COMMAND} --build "${WORK}/package")
run("${WORK}/package/consumer")

# pkg-config, with only the prefix's files in its search path.
find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
step(${CMAKE_COMMAND} -E env "PKG_CONFIG_LIBDIR=${PREFIX}/lib/pkgconfig" ${PKG_CONFIG} --cflags --libs tolv_qksdk)
separate_arguments(packageFlags UNIX_COMMAND "${out}")
separate_arguments(extraFlags UNIX_COMMAND "${FLAGS}")
file(MAKE_DIRECTORY "${WORK}/pkgconfig")
step(${CXX} ${extraFlags} -o "${WORK}/pkgconfig/consumer" "${SOURCE}/Consumer.cpp" ${packageFlags})
run("${WORK}/pkgconfig/consumer")
