// The shaded records of an assembly: one per component (a sub-assembly has
// a record of its own kind), each with its component header, the part it
// shows, its parent and children, decals and a display-state key; and the
// array that owns them all.
//
// Records share parts through back-references: the record whose read
// created a part owns it, the others refer to it. Children and parents are
// references to records of the same array, which owns every record, nested
// ones included; the array checks the tree when it has read it.
#pragma once

#include <memory>
#include <vector>

#include "display/collected_objects.h"
#include "display/shared_visual_properties.h"
#include "display/tessellation/tess_data_reads.h"
#include "display/assembly/viewer_component_data.h"
#include "foundation/object_array.h"
#include "framework/object.h"
#include "platform/export.h"

namespace qmdl {

class uoDecalProperties;
class uoTempPartTessData_c;

class QMDL_EXPORT uoTempAssemblySHDData_c : public CObject {
    DECLARE_SERIAL(uoTempAssemblySHDData_c)

public:
    uoTempAssemblySHDData_c();
    // Deletes the decals, and the part when this record's read created it;
    // the children (its array only) and the header go with it.
    ~uoTempAssemblySHDData_c() override;
    uoTempAssemblySHDData_c(const uoTempAssemblySHDData_c&) = delete;
    uoTempAssemblySHDData_c& operator=(const uoTempAssemblySHDData_c&) = delete;

    // 1 for a sub-assembly's record.
    virtual int isSubAssembly() const { return 0; }

    // Reads only, and only inside the array that owns the records: a record
    // read anywhere else is a file exception.
    void Serialize(CArchive& ar) override;

    const moViewerComponentData_c& getHeader() const { return m_header; }
    moViewerComponentData_c& getHeader() { return m_header; }
    uoTempPartTessData_c* getPartTessData() const { return m_partTessData; }
    int getValue1() const { return m_value1; }
    uoTempAssemblySHDData_c* getParent() const { return m_parent; }
    const suObArray& getChildren() const { return m_children; }
    int getChildCount() const { return m_children.GetSize(); }
    // Child i, or null (a null entry).
    uoTempAssemblySHDData_c* getChild(int i) const;
    int getValue2() const { return m_value2; }
    const std::vector<std::unique_ptr<uoDecalProperties>>& getDecals() const { return m_decals; }
    int getDisplayStateKey() const { return m_displayStateKey; }
    const std::vector<int>& getValues() const { return m_values; }

    // The header's visual properties and those of the part, added to
    // collected and forgotten.
    void collectVisProps(suCollectedObjects& collected);

private:
    friend class uoTempAssemblySHDDataArray_c;

    moViewerComponentData_c m_header;
    uoTempPartTessData_c* m_partTessData = nullptr;
    // Set when this record's read created the part.
    std::unique_ptr<uoTempPartTessData_c> m_ownedPart;
    int m_value1 = -1;
    uoTempAssemblySHDData_c* m_parent = nullptr;
    suObArray m_children;
    int m_value2 = 0;
    std::vector<std::unique_ptr<uoDecalProperties>> m_decals;
    int m_displayStateKey = -1;
    // Grown geometrically as the values arrive.
    std::vector<int> m_values;
};

class QMDL_EXPORT uoTempSubAssemblySHDData_c : public uoTempAssemblySHDData_c {
    DECLARE_SERIAL(uoTempSubAssemblySHDData_c)

public:
    int isSubAssembly() const override { return 1; }
};

class QMDL_EXPORT uoTempAssemblySHDDataArray_c : public suObArray {
    DECLARE_SERIAL(uoTempAssemblySHDDataArray_c)

public:
    uoTempAssemblySHDDataArray_c() = default;
    // Deletes every record (and so the parts they created) and the visual
    // properties its read collected, when no enclosing holder has them.
    ~uoTempAssemblySHDDataArray_c() override;
    uoTempAssemblySHDDataArray_c(const uoTempAssemblySHDDataArray_c&) = delete;
    uoTempAssemblySHDDataArray_c& operator=(const uoTempAssemblySHDDataArray_c&) = delete;

    uoTempAssemblySHDData_c* getRecord(int i) const { return static_cast<uoTempAssemblySHDData_c*>(GetAt(i)); }

    // Loading: the object-array form. Every element must be a shaded record
    // (or null), every child and parent a record of this array, no record a
    // child twice and none its own descendant, and every part one that a
    // record of this array created: anything else is a file exception.
    // After a failed read the records keep only the parts they created.
    // Storing writes nothing.
    void Serialize(CArchive& ar) override;

    // The collection pass: every distinct visual-properties object of the
    // records' headers and parts (and those their read collected) is added
    // to collected and forgotten; the caller deletes the collected objects
    // once.
    void getVisPropsForDelete(suCollectedObjects& collected);

private:
    void checkTree(CArchive& ar) const;
    void checkParts(CArchive& ar) const;
    void forgetPartsOfOthers() noexcept;

    // What the records' read collected, when the array stands on its own.
    uoHolderVisProps m_visProps;
    uoReleasedObjects m_released;
};

// Marks, in the archive's read context, the reading of an array of
// component records: the records read inside belong to it.
class uoComponentRecordsScope {
public:
    explicit uoComponentRecordsScope(const CArchive& ar);
    ~uoComponentRecordsScope();
    uoComponentRecordsScope(const uoComponentRecordsScope&) = delete;
    uoComponentRecordsScope& operator=(const uoComponentRecordsScope&) = delete;

    // Whether records read now from ar are read inside their array.
    static bool inside(const CArchive& ar);

private:
    moReadContext& m_context;
    bool m_outer;
};

}  // namespace qmdl
