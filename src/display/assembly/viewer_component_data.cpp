/*
 * Reads, copies and frees the header record of an assembly component across many archive versions.
 * restoreRecordHeader chooses between a short legacy layout and Serialize, which reads the fields
 * in stored order and skips those its version lacks. The visual properties pointer is either owned
 * or borrowed from a collection, and m_ownsVisualProperties must change together with it: copies
 * own theirs, objects read by Serialize are borrowed, and collectVisProps gives either kind away.
 */
#include "display/assembly/viewer_component_data.h"

#include <memory>

#include "appearance/visual_properties.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kOwnRecordHeaderFrom = 931;
constexpr int kFlag1WordFrom = 2131;
constexpr int kValue4From = 1897;
constexpr int kIdsFrom = 2149;
constexpr int kKindFrom = 2725;
constexpr int kNumberFrom = 2971;
constexpr int kComponentFlagFrom = 3531;
// The gates are not ascending, so a later field may need an older version: version 4000 skips
// value1 and value2, then still reads values 10, 9, 11, 12 and 5.
constexpr int kValue1From = 4819;
constexpr int kValue2From = 4838;
constexpr int kValues9And10From = 3551;
constexpr int kValues11And12From = 3555;
constexpr int kValue5From = 3602;
constexpr int kValue13From = 4271;
constexpr int kValue14From = 4366;
constexpr int kTexts3To5From = 4799;
constexpr int kNameTablesFrom = 4838;
constexpr int kValue15From = 4841;
constexpr int kValue17From = 6132;
constexpr int kValue18From = 6134;
constexpr int kValue19From = 6206;

// The kind that stores no value6 and value7.
constexpr int kPlainKind = 6;

int ReadInt(CArchive& ar) {
    DWORD v;
    ar >> v;
    return static_cast<int>(v);
}

}  // namespace

IMPLEMENT_SERIAL_RECORD(moViewerComponentData_c, CObject, VERSIONABLE_SCHEMA | 1)

moViewerComponentData_c::moViewerComponentData_c(const CString& name, const mgXform_c& transform, const mgBBox_c& box,
                                                 moVisualProperties_c* visualProperties)
    : m_name(name),
      m_transform(transform),
      m_box(box),
      m_visualProperties(visualProperties),
      m_ownsVisualProperties(visualProperties != nullptr) {}

moViewerComponentData_c::moViewerComponentData_c(const moViewerComponentData_c& other) : CObject() { copyFrom(other); }

moViewerComponentData_c& moViewerComponentData_c::operator=(const moViewerComponentData_c& other) {
    if (this != &other) copyFrom(other);
    return *this;
}

moViewerComponentData_c::~moViewerComponentData_c() { releaseVisualProperties(); }

// A borrowed object is forgotten, not deleted. Both fields are reset, so a second call does
// nothing.
void moViewerComponentData_c::releaseVisualProperties() noexcept {
    if (m_ownsVisualProperties) delete m_visualProperties;
    m_visualProperties = nullptr;
    m_ownsVisualProperties = false;
}

void moViewerComponentData_c::copyFrom(const moViewerComponentData_c& other) {
    // The copy first: a copy that fails leaves the visual properties as they
    // were.
    std::unique_ptr<moVisualProperties_c> props(other.m_visualProperties ? other.m_visualProperties->copy() : nullptr);
    m_name = other.m_name;
    m_transform = other.m_transform;
    m_box = other.m_box;
    m_configurationName = other.m_configurationName;
    m_flag1 = other.m_flag1;
    m_value3 = other.m_value3;
    m_time = other.m_time;
    m_modelString = other.m_modelString;
    m_text2 = other.m_text2;
    m_value1 = other.m_value1;
    m_value2 = other.m_value2;
    m_value4 = other.m_value4;
    m_value5 = other.m_value5;
    m_value6 = other.m_value6;
    m_value7 = other.m_value7;
    m_value9 = other.m_value9;
    m_value10 = other.m_value10;
    m_value11 = other.m_value11;
    m_value12 = other.m_value12;
    m_value13 = other.m_value13;
    m_value14 = other.m_value14;
    m_kind = other.m_kind;
    m_number = other.m_number;
    m_componentFlag = other.m_componentFlag;
    m_text3 = other.m_text3;
    m_text4 = other.m_text4;
    m_text5 = other.m_text5;
    m_nameSet.insert(other.m_nameSet.begin(), other.m_nameSet.end());
    for (const auto& [key, names] : other.m_nameTable) m_nameTable[key].insert(names.begin(), names.end());
    // The old object goes only now, after the steps that can throw; the handover below cannot
    // fail, so pointer and flag stay in step.
    releaseVisualProperties();
    m_visualProperties = props.release();
    m_ownsVisualProperties = m_visualProperties != nullptr;
}

void moViewerComponentData_c::collectVisProps(suCollectedObjects& collected) {
    if (!m_visualProperties) return;
    collected.add(m_visualProperties);
    // The collection has it now, whether it was this header's own or not.
    m_visualProperties = nullptr;
    m_ownsVisualProperties = false;
}

int moViewerComponentData_c::getValue(int number) const {
    // The index is the number itself, with a filler in slot 0. Values 3 and 9 are LONG members,
    // hence the casts in a list of int.
    const int values[] = {0,         m_value1,  m_value2,  static_cast<int>(m_value3), m_value4,  m_value5,  m_value6,
                          m_value7,  m_value8,  static_cast<int>(m_value9),  m_value10, m_value11, m_value12, m_value13,
                          m_value14, m_value15, m_value16, m_value17, m_value18, m_value19};
    return number >= 1 && number <= 19 ? values[number] : 0;
}

void moViewerComponentData_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    const int version = getArchiveVersion(ar);

    ar >> m_name;
    m_transform.restore(ar);
    m_box.restore(ar);
    // Deletes an owned object before the pointer is overwritten and clears the flag, since the
    // object read next belongs to a collection and must not be deleted here.
    releaseVisualProperties();
    m_visualProperties = m_readVisProps.read(ar);
    ar >> m_configurationName;
    // Waits for the configuration name, because the substitute applies only when the stored name
    // is empty and that text contains the marker.
    if (m_name.IsEmpty() && m_configurationName.Find(CString(u"_travex")) >= 0) m_name = u"Morlund@FakeAssem";

    if (version < kFlag1WordFrom) {
        // Before 2131 any non-zero word becomes 1, so a stored 7 gives 1; later versions keep the
        // 7.
        m_flag1 = ReadInt(ar) != 0 ? 1 : 0;
    } else {
        m_flag1 = ReadInt(ar);
    }
    ar >> m_value3 >> m_time >> m_modelString >> m_text2;
    if (version >= kValue4From) m_value4 = ReadInt(ar);
    if (version >= kIdsFrom) {
        // Grown as the values arrive.
        DWORD n;
        ar >> n;
        std::vector<DWORD> ids;
        ar.ReadArray(ids, n);
        for (DWORD id : ids) m_ids.Add(id);
    }
    if (version >= kKindFrom) {
        m_kind = ReadInt(ar);
        // Kind 6 stores no words here, and reading them anyway would swallow the fields that
        // follow. Archives before 2725 store no kind, so the header keeps the one it had, 6 when
        // new.
        if (m_kind != kPlainKind) {
            m_value6 = ReadInt(ar);
            m_value7 = ReadInt(ar);
        }
    }
    // Cleared first, unlike the neighbouring fields, so an archive before 2971 gives 0 even in a
    // header used before.
    m_number = 0.0;
    if (version >= kNumberFrom) ar >> m_number;
    if (version >= kComponentFlagFrom) m_componentFlag = ReadInt(ar);
    if (version >= kValue1From) m_value1 = ReadInt(ar);
    if (version >= kValue2From) m_value2 = ReadInt(ar);
    if (version >= kValues9And10From) {
        // value10 comes first.
        m_value10 = ReadInt(ar);
        ar >> m_value9;
    }
    if (version >= kValues11And12From) {
        m_value11 = ReadInt(ar);
        m_value12 = ReadInt(ar);
    }
    if (version >= kValue5From) m_value5 = ReadInt(ar);
    if (version >= kValue13From) m_value13 = ReadInt(ar);
    if (version >= kValue14From) m_value14 = ReadInt(ar);
    if (version >= kTexts3To5From) ar >> m_text3 >> m_text4 >> m_text5;
    if (version >= kNameTablesFrom) readNameTables(ar);
    if (version >= kValue15From) m_value15 = ReadInt(ar);
    if (version >= kValue17From) m_value17 = ReadInt(ar);
    if (version >= kValue18From) m_value18 = ReadInt(ar);
    if (version >= kValue19From) m_value19 = ReadInt(ar);
}

void moViewerComponentData_c::restoreRecordHeader(CArchive& ar) {
    if (getArchiveVersion(ar) >= kOwnRecordHeaderFrom) {
        Serialize(ar);
        return;
    }
    // The legacy fields go into locals, so a read that throws leaves the header's own name,
    // transform and box unchanged. The assignment at the end also resets fields that the legacy
    // form lacks to their defaults, apart from those copyFrom skips or merges.
    CString name;
    mgXform_c transform;
    mgBBox_c box;
    ar >> name;
    transform.restore(ar);
    box.restore(ar);
    // Held by the collection that reads it; the header built from it takes
    // a copy of its own.
    const moVisualProperties_c* props = m_readVisProps.read(ar);
    *this = moViewerComponentData_c(name, transform, box, props ? props->copy() : nullptr);
}

void moViewerComponentData_c::readNameTables(CArchive& ar) {
    // Every count drives a loop over strings of at least one byte each: the
    // sets grow as the strings arrive.
    DWORD n;
    ar >> n;
    for (; n > 0; --n) {
        CString name;
        ar >> name;
        // Empty names are read to keep the archive position but are not kept; the set drops
        // repeats.
        if (!name.IsEmpty()) m_nameSet.insert(std::move(name));
    }
    DWORD m;
    ar >> m;
    for (; m > 0; --m) {
        CString key;
        ar >> key;
        DWORD k;
        ar >> k;
        for (; k > 0; --k) {
            CString value;
            ar >> value;
            // Only a value that is kept creates the map entry. Key A with the values x, empty and
            // x ends as A with {x}; a key with a count of 0 gets no entry, and an empty key still
            // has its values read past.
            if (!key.IsEmpty() && !value.IsEmpty()) m_nameTable[key].insert(std::move(value));
        }
    }
}

}  // namespace qmdl
