# Run with cmake -P: installs the build into a fresh prefix and proves that a
# host builds and runs against that prefix only, found twice: through the
# CMake package (find_package, from a copy of the host outside the source
# tree) and through pkg-config (the compiler called with
# `pkg-config --cflags --libs qmdlreader` and nothing else of ours). Neither
# build sets a C++ standard, and the host includes every installed header.
# Then the installed qmdl-info reads the first document from the prefix.
#   BUILD_DIR, HOST_SOURCE, GENERATOR, CXX, PKG_CONFIG, HOST_FLAGS,
#   NEWER (the newer document), NEWER_SAVES (its saves), DOCUMENTS (paths
#   separated by "|")
foreach(var BUILD_DIR HOST_SOURCE GENERATOR CXX PKG_CONFIG NEWER NEWER_SAVES DOCUMENTS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run.cmake: ${var} is not set")
  endif()
endforeach()

set(tmp "$ENV{TMPDIR}")
if(NOT tmp)
  set(tmp /tmp)
endif()
string(REPLACE "|" ";" documents "${DOCUMENTS}")
list(GET documents 0 first_document)
separate_arguments(host_flags UNIX_COMMAND "${HOST_FLAGS}")
string(RANDOM LENGTH 12 tag)
set(work ${tmp}/qmdl-install-${tag})
set(prefix ${work}/prefix)

function(fail what)
  file(REMOVE_RECURSE ${work})
  message(FATAL_ERROR "${what}")
endfunction()

# Runs a command; its output becomes step_output.
function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("${what} failed (${rc}):\n${out}${err}")
  endif()
  message(STATUS "${what}: done")
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# Every installed header includes the others under the prefix: a quoted
# include could meet a host's own header of that name.
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/qmdlreader/*.h)
if(NOT headers)
  fail("no header installed under include/qmdlreader/")
endif()
set(all "// Every installed header, as a host includes it.\n")
foreach(header IN LISTS headers)
  file(STRINGS ${prefix}/include/${header} quoted REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  if(quoted)
    fail("include/${header}: ${quoted}: an installed header includes <qmdlreader/...>")
  endif()
  string(APPEND all "#include <${header}>\n")
endforeach()

file(COPY ${HOST_SOURCE}/CMakeLists.txt ${HOST_SOURCE}/host.cpp DESTINATION ${work}/source)
file(WRITE ${work}/source/all_headers.cpp "${all}")
set(arguments ${NEWER} ${NEWER_SAVES} ${documents})

# Found as a CMake package.
step("configure the host" ${CMAKE_COMMAND} -S ${work}/source -B ${work}/build -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS=${HOST_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${HOST_FLAGS}" -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
step("build the host" ${CMAKE_COMMAND} --build ${work}/build)
step("run the host" ${work}/build/host ${arguments})
message(STATUS "${step_output}")

# Found with pkg-config.
file(GLOB_RECURSE pc_files ${prefix}/*/qmdlreader.pc)
if(NOT pc_files)
  fail("no qmdlreader.pc installed")
endif()
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir ${pc_file} DIRECTORY)
step("pkg-config" ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir} PKG_CONFIG_LIBDIR=${pc_dir}
  ${PKG_CONFIG} --cflags --libs qmdlreader)
separate_arguments(pc_flags UNIX_COMMAND "${step_output}")
step("build the host with pkg-config" ${CXX} ${host_flags} -o ${work}/pc-host
  ${work}/source/host.cpp ${work}/source/all_headers.cpp ${pc_flags})
get_filename_component(lib_dir ${pc_dir} DIRECTORY)
step("run the pkg-config host" ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${lib_dir} ${work}/pc-host ${arguments})
message(STATUS "${step_output}")

# The installed command-line host finds the installed library.
step("run the installed qmdl-info" ${prefix}/bin/qmdl-info ${first_document})
if(NOT step_output MATCHES "\nresult: 0 ")
  fail("the installed qmdl-info did not read ${first_document}:\n${step_output}")
endif()

file(REMOVE_RECURSE ${work})
