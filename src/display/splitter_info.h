// One pane layout of a model window: rows x columns panes, at most four,
// each with its two view transforms.
#pragma once

#include <memory>

#include "foundation/geometry/xform.h"
#include "framework/cstring.h"
#include "framework/object.h"

namespace qmdl {

class uiSplitterInfo_c : public CObject {
    DECLARE_SERIAL(uiSplitterInfo_c)

public:
    static constexpr int kMaxPanes = 4;

    struct Pane {
        std::unique_ptr<mgXform_c> transformA;
        std::unique_ptr<mgXform_c> transformB;
        int valueA = -1;
        int valueB = -1;
        double number = -1.0;
        CString text;
    };

    uiSplitterInfo_c() = default;
    ~uiSplitterInfo_c() override = default;
    uiSplitterInfo_c(const uiSplitterInfo_c&) = delete;
    uiSplitterInfo_c& operator=(const uiSplitterInfo_c&) = delete;

    int getRows() const { return m_rows; }
    int getColumns() const { return m_columns; }
    // value1 ... value6 for i = 1 ... 6.
    int getValue(int i) const { return i >= 1 && i <= 6 ? m_values[i - 1] : 0; }
    // Pane k (0 to 3), row by row.
    const Pane& getPane(int k) const { return m_panes[k]; }

    // Reads only; storing writes nothing. A layout of more than four panes
    // is the archive's generic exception.
    void Serialize(CArchive& ar) override;

private:
    int m_rows = 1;
    int m_columns = 1;
    int m_values[6] = {};
    Pane m_panes[kMaxPanes];
};

}  // namespace qmdl
