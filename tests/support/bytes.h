// Byte helpers for fixtures: hex text to bytes and back, little-endian reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qmdl::test {

using Bytes = std::vector<std::uint8_t>;

// "FF fe 03" or "fffe03": whitespace is ignored.
Bytes FromHex(std::string_view hex);
std::string ToHex(const Bytes& bytes);

Bytes Concat(std::initializer_list<Bytes> parts);

std::uint16_t LoadLE16(const std::uint8_t* p);
std::uint32_t LoadLE32(const std::uint8_t* p);

// Writes bytes to a file; answers false on failure.
bool WriteFileBytes(const std::string& path, const Bytes& bytes);
Bytes ReadFileBytes(const std::string& path);

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(std::string_view name) const { return m_path + "/" + std::string(name); }

private:
    std::string m_path;
};

// Switches the process's LC_ALL to a locale with a decimal comma (de_DE),
// compiling one into `dir` with localedef when the system has none. Answers
// the locale's name, or an empty string when no such locale can be had.
std::string UseDecimalCommaLocale(const TempDir& dir);

// Runs /usr/bin/python3 with a script; answers its exit code and stdout.
int RunPython(const std::string& script, std::string* output = nullptr);

}  // namespace qmdl::test
