/*
 * Keeps the kind and both values as ints in memory but as 16-bit words in the archive, followed by
 * time and text.
 */
#include "document/stamp.h"

#include "framework/archive.h"

namespace qmdl {

IMPLEMENT_SERIAL_RECORD(moStamp_c, CObject, VERSIONABLE_SCHEMA | 1)

moStamp_c::moStamp_c() : m_time(CTime::GetCurrentTime()) {}

moStamp_c::moStamp_c(int kind, int valueA, int valueB)
    : m_kind(kind), m_valueA(valueA), m_valueB(valueB), m_time(CTime::GetCurrentTime()) {}

void moStamp_c::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<WORD>(m_kind) << static_cast<WORD>(m_valueA) << static_cast<WORD>(m_valueB) << m_time
           << m_text;
        return;
    }
    // WORD is unsigned, so a negative value does not survive: -1 is stored as 0xFFFF and read back
    // as 65535.
    WORD kind, valueA, valueB;
    ar >> kind >> valueA >> valueB >> m_time >> m_text;
    m_kind = kind;
    m_valueA = valueA;
    m_valueB = valueB;
}

}  // namespace qmdl
