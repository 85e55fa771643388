/*
 * Supplies byte, file and process helpers for tests. The byte functions work on plain vectors,
 * while TempDir owns a folder that RunPython uses for its script and UseDecimalCommaLocale for a
 * compiled locale. Errors are reported in different ways: by exception, by false or an empty
 * result, or by -1.
 */
#include "support/bytes.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

namespace qmdl::test {

Bytes FromHex(std::string_view hex) {
    Bytes out;
    // Holds the pending high digit, with -1 for none. Whitespace does not reset it, so "F F" still
    // gives the byte FF.
    int high = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else if (c == ' ' || c == '\n' || c == '\t' || c == '\r') continue;
        else throw std::invalid_argument("FromHex: not a hex digit");
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0) throw std::invalid_argument("FromHex: odd number of digits");
    return out;
}

std::string ToHex(const Bytes& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        if (k) out.push_back(' ');
        out.push_back(digits[bytes[k] >> 4]);
        out.push_back(digits[bytes[k] & 15]);
    }
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::uint16_t LoadLE16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t LoadLE32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "qmdl-test-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs the writable buffer, and templ
    // holds the real name only afterwards.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    m_path = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

std::string UseDecimalCommaLocale(const TempDir& dir) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_ALL, name)) return name;
    // Minimal machines have no such locale: compile one for this process.
    const std::string command = "localedef -i de_DE -f UTF-8 " + dir.path() + "/de_DE.UTF-8 >/dev/null 2>&1";
    // localedef can exit with a nonzero status for mere warnings, so the presence of its output
    // decides.
    if (std::system(command.c_str()) != 0 && !std::ifstream(dir.path() + "/de_DE.UTF-8/LC_NUMERIC")) return {};
    // Must come before setlocale, which searches this folder. The variable stays set afterwards,
    // so dir should outlive later locale changes.
    setenv("LOCPATH", dir.path().c_str(), 1);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) return {};
    // Formats a number to prove the comma is really in effect, not just that the name was
    // accepted.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    return std::string(probe) == "1,5" ? "de_DE.UTF-8" : std::string();
}

int RunPython(const std::string& script, std::string* output) {
    TempDir dir;
    const std::string scriptPath = dir.file("script.py");
    {
        // The inner scope closes the stream, so the script is flushed to disk before the
        // interpreter opens it.
        std::ofstream out(scriptPath);
        out << script;
    }
    const std::string command = std::string(QMDL_PYTHON) + " " + scriptPath + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
    // Called after reading to the end, since a child blocked on a full pipe would never exit.
    const int status = pclose(pipe);
    if (output) *output = text;
    // A script ended by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qmdl::test
