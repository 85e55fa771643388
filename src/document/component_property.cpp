/*
 * Loads a component's display property and the holder that ties it to an object, a name and a list
 * of ids. Both read a fixed sequence whose fields depend on the archive's version, so a step out
 * of place would misread all that follows. The holder obtains its property through the archive's
 * object read and then owns it.
 */
#include "document/component_property.h"

#include "foundation/version_registry.h"
#include "framework/archive.h"

namespace qmdl {

namespace {

// Version gates of the property, in read order.
constexpr int kLineRecordFrom = 1171;
constexpr int kByteValueFrom = 1095;
constexpr int kFlagFrom = 1303;
constexpr int kValueFrom = 5244;

// Of the holder.
constexpr int kObjectFrom = 2606;
constexpr int kNameAfterObjectFrom = 2711;
constexpr int kIdArrayFrom = 2139;
constexpr int kValuesFrom = 4202;

// Line fonts stored below each version; 30 from the last one on.
struct FontCountBelow {
    int below;
    int count;
};
// No count may exceed kLineFontCount, since Serialize indexes the fixed font array up to it.
constexpr FontCountBelow kFontCounts[] = {{709, 9},    {922, 10},   {1298, 11},  {1902, 13}, {2020, 14}, {3890, 15},
                                          {3932, 23},  {4788, 24},  {4819, 25},  {5103, 26}};

}  // namespace

IMPLEMENT_SERIAL_RECORD(moComponentProperty, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(moComponentPropertyHolder, CObject, VERSIONABLE_SCHEMA | 1)

int moComponentProperty::lineFontCountFor(int version) {
    // The first matching row wins, so the rows must stay in ascending order: version 922 is not
    // below 922 and gets 11 from the 1298 row.
    for (const FontCountBelow& row : kFontCounts)
        if (version < row.below) return row.count;
    return kLineFontCount;
}

void moComponentProperty::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    const int version = getArchiveVersion(ar);
    const int fonts = lineFontCountFor(version);
    for (int i = 0; i < fonts; ++i) m_lineFonts[static_cast<std::size_t>(i)].Serialize(ar);

    if (version >= kLineRecordFrom) {
        ar >> m_line.word1 >> m_line.word2;
        if (version >= kByteValueFrom) {
            BYTE b;
            ar >> b;
            m_line.byteValue = b;
        }
        // Read through a two-byte local because the field is a DWORD: extracting straight into it
        // would take four bytes and shift every later read.
        WORD styleWord;
        ar >> m_line.styleId >> styleWord;
        m_line.styleWord = styleWord;
        m_line.width.Serialize(ar, utLineWidth_c::RestoreShort);
    }

    m_flag = 0;
    if (version >= kFlagFrom) {
        BYTE flag;
        ar >> flag;
        m_flag = flag;
    }
    m_value = 0;
    if (version >= kValueFrom) ar >> m_value;
}

void moComponentPropertyHolder::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    const int version = getArchiveVersion(ar);

    if (version >= kObjectFrom) {
        // The object may refer back to one that another holder owns: it is
        // read with the "none" take, and the holder keeps what its own read
        // created and nobody else took.
        const std::size_t mark = ar.GetLoadCount();
        m_object = ar.ReadObject(nullptr, CArchive::Take::none);
        std::vector<CObject*> taken;
        taken.reserve(1);
        ar.TakeUntakenSince(mark, [&](const CObject* o) { return o == m_object; }, taken);
        if (!taken.empty()) m_ownedObject.reset(taken.front());
        // Versions 2606 to 2710 carry the object but no name, so m_name stays as it was.
        if (version >= kNameAfterObjectFrom) ar >> m_name;
    } else {
        ar >> m_name;
    }

    m_property.reset(static_cast<moComponentProperty*>(ar.ReadObject(RUNTIME_CLASS(moComponentProperty))));

    if (version >= kIdArrayFrom) {
        m_ids.Serialize(ar);
    } else {
        DWORD id;
        ar >> id;
        m_ids.RemoveAll();
        // A single id with its top bit set counts as none: 0xFFFFFFFF is -1 as a LONG and leaves
        // the list empty, while 7 is added.
        if (static_cast<LONG>(id) >= 0) m_ids.Add(id);
    }

    if (version >= kValuesFrom) ar >> m_value1 >> m_value2;
}

}  // namespace qmdl
