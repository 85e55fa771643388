# `cmake --install` puts the shared library, the reader API's headers (with
# the few headers of the lower layers that they include) and a CMake package
# config in the prefix, so that a host finds the library with
# find_package(QMDLReader) and links QMDLReader::qmdlreader.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QMDL_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/qmdlreader)
set(QMDL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QMDLReader)

# The headers a host includes: the reader interfaces and their value types.
set(QMDL_API_HEADERS
  api/api_string.h
  api/api_values.h
  api/body_tessellation.h
  api/child_interfaces.h
  api/component.h
  api/component_tree.h
  api/document.h
  api/edge_tessellation.h
  api/face_tessellation.h
  api/part.h
  api/part_tessellation.h
  api/reader.h
  api/visual_properties.h)

# The headers reached from the given ones through their #include "..."
# lines, the given ones included.
function(qmdl_header_closure out)
  set(todo ${ARGN})
  set(seen "")
  while(todo)
    list(POP_FRONT todo header)
    if(header IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${header})
    file(STRINGS ${PROJECT_SOURCE_DIR}/src/${header} lines REGEX "^#include \"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      list(APPEND todo ${included})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

qmdl_header_closure(installed ${QMDL_API_HEADERS})
foreach(header IN LISTS installed)
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/src/${header} DESTINATION ${QMDL_INSTALL_INCLUDEDIR}/${dir} COMPONENT development)
endforeach()

install(TARGETS qmdlreader EXPORT QMDLReaderTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  INCLUDES DESTINATION ${QMDL_INSTALL_INCLUDEDIR})
install(EXPORT QMDLReaderTargets NAMESPACE QMDLReader:: DESTINATION ${QMDL_INSTALL_CMAKEDIR} COMPONENT development)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QMDLReaderConfig.cmake.in
  ${CMAKE_BINARY_DIR}/QMDLReaderConfig.cmake INSTALL_DESTINATION ${QMDL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/QMDLReaderConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/QMDLReaderConfig.cmake ${CMAKE_BINARY_DIR}/QMDLReaderConfigVersion.cmake
  DESTINATION ${QMDL_INSTALL_CMAKEDIR} COMPONENT development)
