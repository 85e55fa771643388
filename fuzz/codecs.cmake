# libFuzzer entry points of the codecs. Included by fuzz/CMakeLists.txt,
# which builds with clang and provides the qmdlreader target.
foreach(entry block_codec_fuzz implode_fuzz)
  add_executable(${entry} ${CMAKE_CURRENT_LIST_DIR}/${entry}.cpp)
  target_link_libraries(${entry} PRIVATE qmdlreader)
  target_compile_options(${entry} PRIVATE -fsanitize=fuzzer)
  target_link_options(${entry} PRIVATE -fsanitize=fuzzer)
endforeach()
