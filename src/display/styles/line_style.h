// A line style: a named dash pattern of segment lengths (positive a dash,
// negative a gap, 0 a dot) with its total length, and whether the line has
// thick ends.
#pragma once

#include "foundation/dynamic_array.h"
#include "framework/object.h"
#include "framework/cstring.h"
#include "platform/export.h"

namespace qmdl {

class CArchive;

class QMDL_EXPORT moLineStyle_c : public CObject {
    DECLARE_SERIAL(moLineStyle_c)

public:
    moLineStyle_c();
    moLineStyle_c(const wchar_t* name, const wchar_t* description);
    ~moLineStyle_c() override = default;
    moLineStyle_c(const moLineStyle_c&) = delete;
    moLineStyle_c& operator=(const moLineStyle_c&) = delete;

    const CString& getName() const { return m_name; }
    const CString& getDescription() const { return m_description; }

    // Appends a segment and adds its absolute length to the total.
    void addSegment(double length);
    int getNumSegments() const { return m_segments.Count(); }
    // 0.0 when i is out of range.
    double getSegment(int i) const;
    double getTotalLength() const { return m_totalLength; }
    void setThickEnds() { m_thickEnds = 1; }
    int getThickEnds() const { return m_thickEnds; }

    // Loading: name, description, a 16-bit count, that many doubles, a byte
    // into the thick-ends flag. Storing writes nothing.
    void Serialize(CArchive& ar) override;

private:
    CString m_name;
    CString m_description;
    suDynamicArray<double> m_segments;
    int m_thickEnds = 0;
    // The sum of the absolute segment lengths, so 0.0 until a segment is
    // added, whoever made the style.
    double m_totalLength = 0.0;
};

}  // namespace qmdl
