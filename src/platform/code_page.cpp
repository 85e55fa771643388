#include "platform/code_page.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/library_global.h"

namespace qmdl {

namespace {

// One code page: its name and, for single-byte code pages, a table of all 256
// bytes built once through iconv, so that reading never calls iconv per string.
struct CodePage {
    std::string name;
    bool singleByte = false;
    std::array<char16_t, 256> table{};
};

struct IconvCloser {
    void operator()(void* cd) const noexcept { iconv_close(static_cast<iconv_t>(cd)); }
};

// Converts with a fresh iconv descriptor (descriptors are not thread-safe).
// Answers false when the name is unknown.
bool IconvConvert(const std::string& from, const std::string& to, std::string_view in, std::string& out,
                  bool stopOnError, bool* hadError = nullptr) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Closed however the conversion ends: the buffers below may fail to grow.
    const std::unique_ptr<void, IconvCloser> closer(cd);
    out.clear();
    std::vector<char> buf(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buf.data();
        std::size_t dstLeft = buf.size();
        const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf.data(), buf.size() - dstLeft);
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            if (hadError) *hadError = true;
            if (stopOnError) break;
            // Skip the offending byte; the caller substitutes.
            ++src;
            --srcLeft;
            out.append("\xFD\xFF", 2);  // U+FFFD in UTF-16LE
        }
    }
    return true;
}

std::shared_ptr<const CodePage> Build(const std::string& name) {
    auto cp = std::make_shared<CodePage>();
    cp->name = name;
    // Probe: if every byte converts to exactly one UTF-16 unit or fails
    // alone, the code page is single-byte.
    bool single = true;
    for (int b = 0; b < 256 && single; ++b) {
        const char in = static_cast<char>(b);
        std::string out;
        bool err = false;
        if (!IconvConvert(name, "UTF-16LE", std::string_view(&in, 1), out, true, &err)) return nullptr;
        if (err || out.empty()) {
            // An undefined byte: the platform maps it to the code point of the
            // same value, a lead byte of a multi-byte code page fails here too.
            cp->table[static_cast<std::size_t>(b)] = static_cast<char16_t>(b);
            if (b >= 0x80 && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) single = false;
            continue;
        }
        if (out.size() != 2) {
            single = false;
            break;
        }
        cp->table[static_cast<std::size_t>(b)] =
            static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
    }
    cp->singleByte = single;
    return cp;
}

constinit std::mutex g_lock;
// Built on first use; the start-up unit releases it after every other global.
constinit suLibraryGlobal<std::shared_ptr<const CodePage>> g_currentPage;

std::shared_ptr<const CodePage> Current() {
    std::lock_guard guard(g_lock);
    std::shared_ptr<const CodePage>& current = g_currentPage.get();
    if (!current) current = Build("WINDOWS-1252");
    return current;
}

}  // namespace

std::u16string AnsiToUtf16(std::string_view bytes) {
    const auto cp = Current();
    std::u16string out;
    if (!cp) {
        out.reserve(bytes.size());
        for (unsigned char b : bytes) out.push_back(b);
        return out;
    }
    if (cp->singleByte) {
        out.resize(bytes.size());
        for (std::size_t k = 0; k < bytes.size(); ++k) out[k] = cp->table[static_cast<unsigned char>(bytes[k])];
        return out;
    }
    std::string raw;
    IconvConvert(cp->name, "UTF-16LE", bytes, raw, false);
    out.resize(raw.size() / 2);
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * k]) |
                                       (static_cast<unsigned char>(raw[2 * k + 1]) << 8));
    return out;
}

std::string Utf16ToAnsi(std::u16string_view text) {
    const auto cp = Current();
    std::string out;
    const std::string name = cp ? cp->name : "WINDOWS-1252";
    for (char16_t u : text) {
        const char in[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        std::string one;
        bool err = false;
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (IconvConvert("UTF-16LE", name, std::string_view(in, 2), one, true, &err) && !err && !one.empty()) {
            out += one;
        } else {
            out.push_back('?');
        }
    }
    return out;
}

bool SetAnsiCodePage(const char* iconvName) {
    if (!iconvName) return false;
    auto cp = Build(iconvName);
    if (!cp) return false;
    std::lock_guard guard(g_lock);
    g_currentPage.get() = std::move(cp);
    return true;
}

suOrderedGlobal& AnsiCodePageCache() { return g_currentPage; }

std::string GetAnsiCodePage() {
    const auto cp = Current();
    return cp ? cp->name : std::string();
}

}  // namespace qmdl
