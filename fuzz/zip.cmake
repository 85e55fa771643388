# The zip container's fuzz entry point, zip_container_fuzz. fuzz/CMakeLists.txt
# builds every *_fuzz.cpp already; included after that glob this file adds
# nothing, included without it it builds the entry point the same way.
if(NOT TARGET zip_container_fuzz)
  add_executable(zip_container_fuzz ${CMAKE_CURRENT_LIST_DIR}/zip_container_fuzz.cpp)
  target_compile_options(zip_container_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(zip_container_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(zip_container_fuzz PRIVATE qmdlreader)
endif()
