# The shared library runs initialisers at load in one file only: its start-up
# unit, which builds the library's globals in their order (and the default
# host-callback object's file, which registers that object's empty
# destructor). Any other file with an initialiser would build a global in
# link order, beside that order. Run with -DNM=<nm> -DLIBRARY=<file>.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${NM} ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} ${LIBRARY} failed")
endif()
string(REGEX MATCHALL "_GLOBAL__sub_I_[A-Za-z0-9_]+\\.cpp" initialisers "${symbols}")
list(REMOVE_DUPLICATES initialisers)
set(allowed _GLOBAL__sub_I_library_globals.cpp _GLOBAL__sub_I_host_callbacks.cpp)
set(others "")
foreach(symbol IN LISTS initialisers)
  if(NOT symbol IN_LIST allowed)
    list(APPEND others ${symbol})
  endif()
endforeach()
if(others)
  message(FATAL_ERROR "initialisers outside the start-up unit: ${others}")
endif()
if(NOT _GLOBAL__sub_I_library_globals.cpp IN_LIST initialisers)
  message(FATAL_ERROR "the start-up unit's initialiser is missing")
endif()
