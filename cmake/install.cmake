# What a host gets: the shared library, its public headers under the prefix
# include/qmdlreader/, a CMake package (find_package(QMDLReader), target
# QMDLReader::qmdlreader) and a pkg-config file (qmdlreader.pc). The
# command-line host qmdl-info installs itself (tools/qmdl-info/).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QMDL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QMDLReader)
set(QMDL_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# --- The public headers ---------------------------------------------------
# Every header of src/ that declares something the library exports (it
# names QMDL_EXPORT), with the headers those include in turn: the whole
# surface a host can call, and what it takes to compile it.
#
# Hosts include them as <qmdlreader/<layer>/...>, so that no name of ours
# can meet a host's own "api/..." header. Inside src/ the layers include
# each other as "<layer>/..." from their include trees (which keep each
# layer from seeing the layers above it), so the headers are copied into
# build/public_include/qmdlreader/ with those includes written
# <qmdlreader/<layer>/...>. That copy is what is installed, and the
# shared library's build interface: a target that links qmdlreader sees the
# installed headers and nothing else of the tree.
set(QMDL_PUBLIC_INCLUDE ${CMAKE_BINARY_DIR}/public_include)
set(src ${PROJECT_SOURCE_DIR}/src)
file(GLOB_RECURSE all_headers CONFIGURE_DEPENDS RELATIVE ${src} ${src}/*.h)
# A header edited (an include or an export added) copies the set anew.
list(TRANSFORM all_headers PREPEND ${src}/ OUTPUT_VARIABLE all_header_paths)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${all_header_paths})

set(todo "")
foreach(header IN LISTS all_headers)
  file(STRINGS ${src}/${header} exports REGEX "QMDL_EXPORT")
  if(exports)
    list(APPEND todo ${header})
  endif()
endforeach()

string(JOIN "|" layer_alternatives ${QMDL_LAYERS})
set(layer_include "\n([ \t]*#[ \t]*include[ \t]*)\"((${layer_alternatives})/[^\"\n]+)\"")
set(public "")
while(todo)
  list(POP_FRONT todo header)
  if(header IN_LIST public)
    continue()
  endif()
  list(APPEND public ${header})
  file(STRINGS ${src}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    if(NOT EXISTS ${src}/${included})
      message(FATAL_ERROR "src/${header}: ${line}: a public header includes only headers of src/")
    endif()
    list(APPEND todo ${included})
  endforeach()
endwhile()
list(SORT public)

# The copies, rewritten only where the text changed (so that what includes
# them is not rebuilt for nothing); copies of headers no longer public go.
set(written "")
foreach(header IN LISTS public)
  file(READ ${src}/${header} text)
  string(REGEX REPLACE "${layer_include}" "\n\\1<qmdlreader/\\2>" text "\n${text}")
  string(SUBSTRING "${text}" 1 -1 text)
  set(copy ${QMDL_PUBLIC_INCLUDE}/qmdlreader/${header})
  set(old "")
  if(EXISTS ${copy})
    file(READ ${copy} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${copy} "${text}")
  endif()
  list(APPEND written ${copy})
endforeach()
file(GLOB_RECURSE stale ${QMDL_PUBLIC_INCLUDE}/*)
list(REMOVE_ITEM stale ${written})
if(stale)
  file(REMOVE ${stale})
endif()
list(LENGTH public count)
message(STATUS "Public headers: ${count}")

target_include_directories(qmdlreader INTERFACE
  $<BUILD_INTERFACE:${QMDL_PUBLIC_INCLUDE}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# The headers are C++20: a host on its compiler's default standard gets it.
target_compile_features(qmdlreader PUBLIC cxx_std_20)
install(DIRECTORY ${QMDL_PUBLIC_INCLUDE}/qmdlreader DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development)

# --- The library and its CMake package -------------------------------------
install(TARGETS qmdlreader EXPORT QMDLReaderTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
install(EXPORT QMDLReaderTargets NAMESPACE QMDLReader:: DESTINATION ${QMDL_INSTALL_CMAKEDIR} COMPONENT development)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QMDLReaderConfig.cmake.in
  ${CMAKE_BINARY_DIR}/QMDLReaderConfig.cmake INSTALL_DESTINATION ${QMDL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/QMDLReaderConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/QMDLReaderConfig.cmake ${CMAKE_BINARY_DIR}/QMDLReaderConfigVersion.cmake
  DESTINATION ${QMDL_INSTALL_CMAKEDIR} COMPONENT development)

# --- The pkg-config file ----------------------------------------------------
# Its paths are relative to its own folder, so that it holds for whatever
# prefix `cmake --install --prefix` was given.
function(qmdl_pc_path out dir)
  if(IS_ABSOLUTE ${dir})
    set(${out} ${dir} PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE ${QMDL_INSTALL_PKGCONFIGDIR})
  set(QMDL_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
else()
  file(RELATIVE_PATH up /root/${QMDL_INSTALL_PKGCONFIGDIR} /root)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(QMDL_PC_PREFIX "\${pcfiledir}/${up}")
endif()
qmdl_pc_path(QMDL_PC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
qmdl_pc_path(QMDL_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/qmdlreader.pc.in ${CMAKE_BINARY_DIR}/qmdlreader.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/qmdlreader.pc DESTINATION ${QMDL_INSTALL_PKGCONFIGDIR} COMPONENT development)
