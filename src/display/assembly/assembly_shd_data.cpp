#include "display/assembly/assembly_shd_data.h"

#include <vector>

#include "appearance/decal_properties.h"
#include "appearance/visual_properties.h"
#include "display/collected_objects.h"
#include "display/tessellation/part_tess_data.h"
#include "display/shared_visual_properties.h"
#include "foundation/read_context.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/exceptions.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kValue1From = 3183;
constexpr int kTreeFrom = 3551;
constexpr int kValue2From = 3959;
constexpr int kDecalsFrom = 4056;
constexpr int kDisplayStateKeyFrom = 4336;
constexpr int kValuesFrom = 4528;

[[noreturn]] void BadRecords(const CArchive& ar) {
    AfxThrowFileException(CFileException::genericException, -1, ar.m_strFileName);
}

}  // namespace

IMPLEMENT_SERIAL_RECORD(uoTempAssemblySHDData_c, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(uoTempSubAssemblySHDData_c, uoTempAssemblySHDData_c, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(uoTempAssemblySHDDataArray_c, suObArray, VERSIONABLE_SCHEMA | 1)

uoComponentRecordsScope::uoComponentRecordsScope(const CArchive& ar)
    : m_context(moReadContextOf(ar)), m_outer(m_context.inComponentRecords) {
    m_context.inComponentRecords = true;
}

uoComponentRecordsScope::~uoComponentRecordsScope() { m_context.inComponentRecords = m_outer; }

bool uoComponentRecordsScope::inside(const CArchive& ar) {
    const moReadContext* context = moFindReadContext(ar);
    return context && context->inComponentRecords;
}

// ---------------------------------------------------------------------------
// One record

uoTempAssemblySHDData_c::uoTempAssemblySHDData_c() = default;

uoTempAssemblySHDData_c::~uoTempAssemblySHDData_c() = default;

uoTempAssemblySHDData_c* uoTempAssemblySHDData_c::getChild(int i) const {
    return static_cast<uoTempAssemblySHDData_c*>(m_children.GetAt(i));
}

void uoTempAssemblySHDData_c::collectVisProps(suCollectedObjects& collected) {
    m_header.collectVisProps(collected);
    if (m_partTessData) m_partTessData->getVisPropsForDelete(collected);
}

void uoTempAssemblySHDData_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    // Its parts, children and parent belong to the array that reads it.
    if (!uoComponentRecordsScope::inside(ar)) BadRecords(ar);
    const int version = getArchiveVersion(ar);

    m_header.restoreRecordHeader(ar);

    bool created = false;
    m_partTessData =
        static_cast<uoTempPartTessData_c*>(ar.ReadObjectOwningNew(RUNTIME_CLASS(uoTempPartTessData_c), created));
    if (created) m_ownedPart.reset(m_partTessData);

    if (version >= kValue1From) ar >> m_value1;
    if (version >= kTreeFrom) {
        // References into the array, which takes every record; tested for
        // their class before anything walks them.
        m_children.Load(ar, CArchive::Take::none);
        for (const CObject* child : m_children)
            if (child && !child->IsKindOf(RUNTIME_CLASS(uoTempAssemblySHDData_c))) BadRecords(ar);
        m_parent = static_cast<uoTempAssemblySHDData_c*>(
            ar.ReadObject(RUNTIME_CLASS(uoTempAssemblySHDData_c), CArchive::Take::none));
    }
    if (version >= kValue2From) ar >> m_value2;
    if (version >= kDecalsFrom) uoReadDecals(ar, m_decals);
    m_displayStateKey = -1;
    if (version >= kDisplayStateKeyFrom) ar >> m_displayStateKey;
    if (version >= kValuesFrom) {
        int n;
        ar >> n;
        if (n > 0) {
            std::vector<int> values;
            ar.ReadArray(values, static_cast<ULONGLONG>(n));
            m_values.insert(m_values.end(), values.begin(), values.end());
        }
    }
}

// ---------------------------------------------------------------------------
// The array

uoTempAssemblySHDDataArray_c::~uoTempAssemblySHDDataArray_c() {
    // The records first: a part or header deletes no visual properties that
    // a collection holds.
    DeleteAll();
}

void uoTempAssemblySHDDataArray_c::getVisPropsForDelete(suCollectedObjects& collected) {
    // A read that failed before the elements were checked may have left one
    // of another class.
    for (CObject* record : *this)
        if (record && record->IsKindOf(RUNTIME_CLASS(uoTempAssemblySHDData_c)))
            static_cast<uoTempAssemblySHDData_c*>(record)->collectVisProps(collected);
    m_visProps.moveInto(collected);
}

void uoTempAssemblySHDDataArray_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    // Visual properties of headers and parts go to one collection: the
    // enclosing holder's, or the archive's one that this array then keeps.
    const uoVisPropsReadScope visProps(ar, m_visProps.offer(ar));
    const uoComponentRecordsScope records(ar);

    DeleteAll();
    try {
        Load(ar, CArchive::Take::owned);
        uoCheckElementsOf(ar, *this, RUNTIME_CLASS(uoTempAssemblySHDData_c), m_released);
        checkTree(ar);
        checkParts(ar);
    } catch (...) {
        forgetPartsOfOthers();
        throw;
    }
}

// A record refers to a part that another record's read created. Only the
// records of the array are kept: a part created by an object that the
// archive frees with whatever nobody took (a record outside the array, an
// object a face drops) goes with the archive.
void uoTempAssemblySHDDataArray_c::checkParts(CArchive& ar) const {
    suCollectedObjects kept;
    for (const CObject* element : *this)
        if (element) kept.add(static_cast<const uoTempAssemblySHDData_c*>(element)->m_ownedPart.get());
    for (const CObject* element : *this) {
        if (!element) continue;
        const auto* record = static_cast<const uoTempAssemblySHDData_c*>(element);
        if (record->m_partTessData && !kept.contains(record->m_partTessData)) BadRecords(ar);
    }
}

// The records that a failed read leaves keep the parts they created and
// forget those they refer to, which may be gone with the archive.
void uoTempAssemblySHDDataArray_c::forgetPartsOfOthers() noexcept {
    for (CObject* element : *this) {
        if (!element || !element->IsKindOf(RUNTIME_CLASS(uoTempAssemblySHDData_c))) continue;
        auto* record = static_cast<uoTempAssemblySHDData_c*>(element);
        if (!record->m_ownedPart) record->m_partTessData = nullptr;
    }
}

// Every child and parent is a record of the array; each record is the child
// of one record at most, once; and following the parents of the children
// lists from any record never comes back to it. So a walk down the children
// ends, and no record is reached twice.
void uoTempAssemblySHDDataArray_c::checkTree(CArchive& ar) const {
    // Open-addressed sets, no node per record: an assembly holds tens of
    // thousands.
    suCollectedObjects records;
    for (CObject* element : *this) records.add(element);
    suCollectedObjects listed;
    for (const CObject* element : *this) {
        if (!element) continue;
        const auto* record = static_cast<const uoTempAssemblySHDData_c*>(element);
        if (record->getParent() && !records.contains(record->getParent())) BadRecords(ar);
        for (CObject* child : record->getChildren()) {
            if (!child) continue;
            if (!records.contains(child) || !listed.add(child)) BadRecords(ar);
        }
    }
    // With one lister each, a walk down from the records nobody lists
    // reaches every listed record once, unless some lie on a cycle (or below
    // one), which no such walk reaches.
    std::size_t reached = 0;
    std::vector<const uoTempAssemblySHDData_c*> pending;
    for (const CObject* root : records) {
        if (listed.contains(root)) continue;
        pending.push_back(static_cast<const uoTempAssemblySHDData_c*>(root));
        while (!pending.empty()) {
            const uoTempAssemblySHDData_c* record = pending.back();
            pending.pop_back();
            for (const CObject* child : record->getChildren()) {
                if (!child) continue;
                ++reached;
                pending.push_back(static_cast<const uoTempAssemblySHDData_c*>(child));
            }
        }
    }
    if (reached != static_cast<std::size_t>(listed.count())) BadRecords(ar);
}

}  // namespace qmdl
