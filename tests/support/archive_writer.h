// An archive writer for fixtures, independent of the library's archive. It
// follows the format's writer rules: little-endian primitives, counts as a
// WORD below 0xFFFF, strings in their shortest form, time values in the 64-bit
// form, and class and object tags that share one numbering.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "support/bytes.h"

namespace qmdl::test {

class ArchiveWriter {
public:
    ArchiveWriter& u8(std::uint8_t v);
    ArchiveWriter& u16(std::uint16_t v);
    ArchiveWriter& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
    ArchiveWriter& u32(std::uint32_t v);
    ArchiveWriter& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    ArchiveWriter& u64(std::uint64_t v);
    ArchiveWriter& i64(std::int64_t v) { return u64(static_cast<std::uint64_t>(v)); }
    ArchiveWriter& f32(float v);
    ArchiveWriter& f64(double v);
    ArchiveWriter& raw(const Bytes& bytes);
    ArchiveWriter& hex(std::string_view text) { return raw(FromHex(text)); }

    ArchiveWriter& count(std::uint32_t n);
    // Wide text: BYTE 0xFF, WORD 0xFFFE, then the shortest length form.
    ArchiveWriter& wstr(std::u16string_view text);
    // Narrow text: the shortest length form, then the bytes as given.
    ArchiveWriter& nstr(std::string_view bytes);
    ArchiveWriter& time(std::int64_t t);

    // A null reference.
    ArchiveWriter& null() { return u16(0); }
    // A new object: its class description the first time the class appears,
    // else the class tag; the object takes the next index, which is answered.
    // The caller writes the object's fields next.
    std::uint32_t object(const std::string& className, std::uint16_t schema = 1);
    // A reference to an object written before.
    ArchiveWriter& ref(std::uint32_t objectIndex);
    // The index the next new class or object will take.
    std::uint32_t nextIndex() const { return m_next; }
    // Skips indexes (to reach the DWORD tag forms without writing 0x7FFF objects).
    void advanceIndex(std::uint32_t by) { m_next += by; }

    const Bytes& bytes() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }

private:
    void length(std::uint64_t n, bool afterWideMark);

    Bytes m_bytes;
    std::map<std::string, std::uint32_t> m_classes;
    std::uint32_t m_next = 1;
};

}  // namespace qmdl::test
