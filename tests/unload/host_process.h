// What a host that loads and unloads the library sees of its own process:
// its threads and whether the library is mapped.
#pragma once

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace qmdl {

inline constexpr const char* kLibraryName = "libqmdlreader.so";

inline int ThreadCount() {
    int n = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    while (const dirent* e = readdir(tasks))
        if (e->d_name[0] != '.') ++n;
    closedir(tasks);
    return n;
}

// The threads before the library is first loaded. A sanitizer's run-time may
// start a thread of its own when the program makes its first (ThreadSanitizer
// does): one is made and joined first, so that it is counted here.
inline int ThreadsBeforeLoading() {
    std::thread([] {}).join();
    return ThreadCount();
}

// A thread that has been joined may stay listed for a moment while the
// kernel finishes it: the count is taken again until it comes down to the
// one expected, for a few seconds at most.
inline int SettledThreadCount(int expected) {
    int n = ThreadCount();
    for (int i = 0; i < 200 && n != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = ThreadCount();
    }
    return n;
}

inline bool LibraryMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(kLibraryName) != std::string::npos) return true;
    return false;
}

}  // namespace qmdl
