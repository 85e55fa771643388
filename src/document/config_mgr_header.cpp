#include "document/config_mgr_header.h"

#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/exceptions.h"

namespace qmdl {

namespace {

// Version gates of a configuration header, in read order.
constexpr int kValue3From = 1341;
constexpr int kText2From = 2037;
constexpr int kValue5From = 2136;
constexpr int kText3From = 2610;
constexpr int kValue6From = 3928;

// Of the manager's header.
constexpr int kFlagFrom = 1282;

// The same order both ways.
template <class Archive, class Text, class Word, class Long>
void Fields(Archive& ar, int version, Word& state, Text& name, Word& value1, Long& value3, Text& text2,
            Word& value2, Word& value5, Text& text3, Text& text4, Word& value6) {
    ar(state);
    ar(name);
    ar(value1);
    if (version >= kValue3From) ar(value3);
    if (version >= kText2From) {
        ar(text2);
        ar(value2);
    }
    if (version >= kValue5From) ar(value5);
    if (version >= kText3From) {
        ar(text3);
        ar(text4);
    }
    if (version >= kValue6From) ar(value6);
}

}  // namespace

IMPLEMENT_SERIAL_RECORD(dmConfigHeader_c, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(dmConfigMgrHeader_c, CObject, VERSIONABLE_SCHEMA | 1)

void dmConfigHeader_c::Serialize(CArchive& ar) {
    const int version = getArchiveVersion(ar);
    if (ar.IsLoading()) {
        const auto in = [&](auto& field) { ar >> field; };
        Fields(in, version, m_state, m_name, m_value1, m_value3, m_text2, m_value2, m_value5, m_text3, m_text4,
               m_value6);
    } else {
        // The LONG is written as a DWORD: the same four bytes.
        const auto out = [&](const auto& field) { ar << field; };
        Fields(out, version, m_state, m_name, m_value1, m_value3, m_text2, m_value2, m_value5, m_text3, m_text4,
               m_value6);
    }
}

dmConfigMgrHeader_c::~dmConfigMgrHeader_c() {
    // Each element was taken once by this array.
    for (CObject* header : m_headers) delete header;
    m_headers.RemoveAll();
    m_value = 0;
}

const dmConfigHeader_c* dmConfigMgrHeader_c::getActiveHeader() const {
    for (int i = 0; i < m_headers.GetSize(); ++i) {
        const dmConfigHeader_c* header = getHeader(i);
        if (header && header->isActive()) return header;
    }
    return nullptr;
}

void dmConfigMgrHeader_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    m_headers.Load(ar, CArchive::Take::owned);
    // Tested before anything reads them as headers; they stay in the array,
    // which deletes them.
    for (const CObject* header : m_headers)
        if (header && !header->IsKindOf(RUNTIME_CLASS(dmConfigHeader_c)))
            AfxThrowFileException(CFileException::genericException, -1, ar.m_strFileName);
    m_value = 0;
    m_flag = getArchiveVersion(ar) >= kFlagFrom ? 1 : 0;
}

}  // namespace qmdl
