# Run with cmake -P: installs the build into a fresh prefix, configures and
# builds the host from a copy outside the source tree against that prefix
# only, and runs it on the documents.
#   BUILD_DIR, HOST_SOURCE, GENERATOR, CXX, HOST_FLAGS, DOCUMENTS (paths
#   separated by "|")
foreach(var BUILD_DIR HOST_SOURCE GENERATOR CXX DOCUMENTS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run.cmake: ${var} is not set")
  endif()
endforeach()

set(tmp "$ENV{TMPDIR}")
if(NOT tmp)
  set(tmp /tmp)
endif()
string(REPLACE "|" ";" documents "${DOCUMENTS}")
string(RANDOM LENGTH 12 tag)
set(work ${tmp}/qmdl-install-${tag})

function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    file(REMOVE_RECURSE ${work})
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
  message(STATUS "${what}: done")
endfunction()

step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${work}/prefix)
file(COPY ${HOST_SOURCE}/CMakeLists.txt ${HOST_SOURCE}/host.cpp DESTINATION ${work}/source)
step("configure the host" ${CMAKE_COMMAND} -S ${work}/source -B ${work}/build -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS=${HOST_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${HOST_FLAGS}" -DCMAKE_PREFIX_PATH=${work}/prefix
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
step("build the host" ${CMAKE_COMMAND} --build ${work}/build)
execute_process(COMMAND ${work}/build/host ${documents} RESULT_VARIABLE rc)
file(REMOVE_RECURSE ${work})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the host failed (${rc})")
endif()
