// The header of one assembly component: name, transform, box, visual
// properties, configuration name, the component's part (the model string)
// and a set of values and name tables.
#pragma once

#include <map>
#include <set>

#include "display/shared_visual_properties.h"
#include "foundation/geometry/bbox.h"
#include "foundation/geometry/xform.h"
#include "framework/collections.h"
#include "framework/cstring.h"
#include "framework/object.h"
#include "framework/time.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class moVisualProperties_c;

class QMDL_EXPORT moViewerComponentData_c : public CObject {
    DECLARE_SERIAL(moViewerComponentData_c)

public:
    moViewerComponentData_c() = default;
    // Takes the visual properties (null stays null); the rest as by default.
    moViewerComponentData_c(const CString& name, const mgXform_c& transform, const mgBBox_c& box,
                            moVisualProperties_c* visualProperties);
    moViewerComponentData_c(const moViewerComponentData_c& other);
    // Copies what the header shows (not the ids, nor values 15 to 19): the
    // visual properties become a deep copy of the source's, and the source's
    // name set and name table are added to this one's. Assigning a header to
    // itself changes nothing.
    moViewerComponentData_c& operator=(const moViewerComponentData_c& other);
    // Deletes the visual properties when it holds its own.
    ~moViewerComponentData_c() override;

    // Reads only; storing writes nothing.
    void Serialize(CArchive& ar) override;
    // The header as a component record stores it: below 931 the legacy
    // form (name, transform, box, visual properties) assigned to this header,
    // which then holds a copy of the visual properties; from 931 Serialize.
    void restoreRecordHeader(CArchive& ar);

    // Adds the visual properties to collected and forgets them: the caller
    // deletes the collected objects once.
    void collectVisProps(suCollectedObjects& collected);

    const CString& getName() const { return m_name; }
    const mgXform_c& getTransform() const { return m_transform; }
    const mgBBox_c& getBBox() const { return m_box; }
    moVisualProperties_c* getVisualProperties() const { return m_visualProperties; }
    int getComponentFlag() const { return m_componentFlag; }
    const CString& getConfigurationName() const { return m_configurationName; }
    int getFlag1() const { return m_flag1; }
    const CDWordArray& getIds() const { return m_ids; }
    LONG getValue3() const { return m_value3; }
    const CTime& getTime() const { return m_time; }
    // Names the component's part.
    const CString& getModelString() const { return m_modelString; }
    const CString& getText2() const { return m_text2; }
    int getKind() const { return m_kind; }
    double getNumber() const { return m_number; }
    const CString& getText3() const { return m_text3; }
    const CString& getText4() const { return m_text4; }
    const CString& getText5() const { return m_text5; }
    const std::set<CString>& getNameSet() const { return m_nameSet; }
    const std::map<CString, std::set<CString>>& getNameTable() const { return m_nameTable; }
    // The values by their number, 1 to 19 (0 for other numbers).
    int getValue(int number) const;

private:
    void copyFrom(const moViewerComponentData_c& other);
    void releaseVisualProperties() noexcept;
    void readNameTables(CArchive& ar);

    CString m_name;
    mgXform_c m_transform;
    mgBBox_c m_box;
    moVisualProperties_c* m_visualProperties = nullptr;
    // Whether m_visualProperties is this header's own (built with it or
    // copied into it), rather than one that a collection holds.
    bool m_ownsVisualProperties = false;
    uoHolderVisProps m_readVisProps;
    int m_componentFlag = 1;
    int m_value1 = 0;
    int m_value2 = 1;
    CString m_configurationName;
    int m_flag1 = 0;
    CDWordArray m_ids;
    LONG m_value3 = 101;
    CTime m_time;
    CString m_modelString;
    CString m_text2;
    int m_value4 = 0;
    int m_value5 = -1;
    int m_kind = 6;
    int m_value6 = 0;
    int m_value7 = 1;
    double m_number = 0.0;
    int m_value8 = 0;
    LONG m_value9 = 1;
    int m_value10 = -1;
    int m_value11 = 0;
    int m_value12 = 0;
    int m_value13 = -1;
    int m_value14 = 0;
    CString m_text3;
    CString m_text4;
    CString m_text5;
    std::set<CString> m_nameSet;
    std::map<CString, std::set<CString>> m_nameTable;
    int m_value15 = 0;
    int m_value16 = 0;
    int m_value17 = 1;
    int m_value18 = 0;
    int m_value19 = 0;
};

}  // namespace qmdl
