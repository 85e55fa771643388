// What a host that loads and unloads the library sees of its own process:
// its threads, its open descriptors and whether the library is mapped.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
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

// The open file descriptors, each with what it refers to.
inline std::map<int, std::string> OpenDescriptors() {
    std::map<int, std::string> open;
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return {{-1, "no /proc/self/fd"}};
    while (const dirent* e = readdir(fds)) {
        if (e->d_name[0] == '.') continue;
        const int fd = std::stoi(e->d_name);
        if (fd == dirfd(fds)) continue;
        char target[4096];
        const std::string link = "/proc/self/fd/" + std::string(e->d_name);
        const ssize_t n = readlink(link.c_str(), target, sizeof target);
        open[fd] = n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?";
    }
    closedir(fds);
    return open;
}

inline bool LibraryMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(kLibraryName) != std::string::npos) return true;
    return false;
}

}  // namespace qmdl
