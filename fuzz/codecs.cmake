# libFuzzer entry points of the codecs, for a fuzz/CMakeLists.txt that builds
# with clang and instruments the qmdlreader target. Entries that such a file
# already made (by globbing *_fuzz.cpp) are left as they are.
foreach(entry block_codec_fuzz implode_fuzz)
  if(NOT TARGET ${entry})
    add_executable(${entry} ${CMAKE_CURRENT_LIST_DIR}/${entry}.cpp)
    target_link_libraries(${entry} PRIVATE qmdlreader)
    target_compile_options(${entry} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${entry} PRIVATE -fsanitize=fuzzer,address,undefined)
  endif()
endforeach()
