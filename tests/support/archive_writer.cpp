/*
 * Builds an archive in memory by appending to one byte vector. Wider values are split down to u8,
 * which fixes the byte order whatever the host's, and floating-point values go out as their bit
 * patterns. Classes and objects draw indexes from one counter, so tags come out right only if
 * objects are written in file order.
 */
#include "support/archive_writer.h"

#include <cstring>

namespace qmdl::test {

ArchiveWriter& ArchiveWriter::u8(std::uint8_t v) {
    m_bytes.push_back(v);
    return *this;
}
ArchiveWriter& ArchiveWriter::u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
ArchiveWriter& ArchiveWriter::u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
ArchiveWriter& ArchiveWriter::u64(std::uint64_t v) {
    return u32(static_cast<std::uint32_t>(v)).u32(static_cast<std::uint32_t>(v >> 32));
}
ArchiveWriter& ArchiveWriter::f32(float v) {
    std::uint32_t bits;
    // Copying the bits avoids a numeric conversion and keeps negative zero and NaN patterns.
    std::memcpy(&bits, &v, 4);
    return u32(bits);
}
ArchiveWriter& ArchiveWriter::f64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return u64(bits);
}
ArchiveWriter& ArchiveWriter::raw(const Bytes& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

ArchiveWriter& ArchiveWriter::count(std::uint32_t n) {
    // 0xFFFF itself marks the long form, so a count of 65535 already needs it.
    if (n < 0xFFFF) return u16(static_cast<std::uint16_t>(n));
    return u16(0xFFFF).u32(n);
}

void ArchiveWriter::length(std::uint64_t n, bool) {
    // The 16-bit form stops short of 0xFFFE because wstr uses that value as its wide-text mark.
    if (n < 0xFF) {
        u8(static_cast<std::uint8_t>(n));
    } else if (n < 0xFFFE) {
        u8(0xFF).u16(static_cast<std::uint16_t>(n));
    } else if (n < 0xFFFFFFFFull) {
        u8(0xFF).u16(0xFFFF).u32(static_cast<std::uint32_t>(n));
    } else {
        u8(0xFF).u16(0xFFFF).u32(0xFFFFFFFFu).u64(n);
    }
}

ArchiveWriter& ArchiveWriter::wstr(std::u16string_view text) {
    u8(0xFF).u16(0xFFFE);
    length(text.size(), true);
    for (char16_t c : text) u16(c);
    return *this;
}

ArchiveWriter& ArchiveWriter::nstr(std::string_view bytes) {
    length(bytes.size(), false);
    for (char c : bytes) u8(static_cast<std::uint8_t>(c));
    return *this;
}

ArchiveWriter& ArchiveWriter::time(std::int64_t t) { return u32(0x8000000Au).i64(t); }

std::uint32_t ArchiveWriter::object(const std::string& className, std::uint16_t schema) {
    const auto found = m_classes.find(className);
    if (found == m_classes.end()) {
        // A first appearance uses up two indexes, one for the class here and one for the object at
        // the end.
        u16(0xFFFF).u16(schema).u16(static_cast<std::uint16_t>(className.size()));
        for (char c : className) u8(static_cast<std::uint8_t>(c));
        m_classes.emplace(className, m_next++);
    } else if (found->second < 0x7FFF) {
        u16(static_cast<std::uint16_t>(0x8000 | found->second));
    } else {
        u16(0x7FFF).u32(0x80000000u | found->second);
    }
    return m_next++;
}

ArchiveWriter& ArchiveWriter::ref(std::uint32_t objectIndex) {
    // 0x7FFF announces a 32-bit index, so it cannot be a short one.
    if (objectIndex < 0x7FFF) return u16(static_cast<std::uint16_t>(objectIndex));
    return u16(0x7FFF).u32(objectIndex);
}

}  // namespace qmdl::test
