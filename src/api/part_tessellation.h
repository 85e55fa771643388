// The shaded model of one part as the host walks it: bodies, each with
// faces and edges. Read in place from the part's tessellation holders.
#pragma once

#include <memory>
#include <vector>

#include "platform/export.h"

namespace qmdl {

class QMXDLBodyTessellation;
class QMXDLPart;
class QMXIDLBodyTessellation;
class QMXIDLPart;
class uoTempPartTessData_c;

class QMDL_EXPORT QMXIDLPartTessellation {
public:
    virtual ~QMXIDLPartTessellation() = default;
    virtual QMXIDLPart* GetPart() = 0;
    virtual int GetBodyCount() = 0;
    // Null when index is out of range.
    virtual QMXIDLBodyTessellation* GetBody(int index) = 0;
};

class QMDL_EXPORT QMXDLPartTessellation final : public QMXIDLPartTessellation {
public:
    // Neither is owned; data belongs to the document.
    QMXDLPartTessellation(QMXDLPart* part, uoTempPartTessData_c* data);
    QMXDLPartTessellation(const QMXDLPartTessellation&) = delete;
    QMXDLPartTessellation& operator=(const QMXDLPartTessellation&) = delete;
    ~QMXDLPartTessellation() override;

    QMXIDLPart* GetPart() override;
    int GetBodyCount() override;
    QMXIDLBodyTessellation* GetBody(int index) override;

    QMXDLPart* getPart() const { return m_part; }
    uoTempPartTessData_c* getTessData() const { return m_data; }

private:
    void buildBodies();

    QMXDLPart* m_part;
    uoTempPartTessData_c* m_data;
    bool m_bodiesBuilt = false;
    std::vector<std::unique_ptr<QMXDLBodyTessellation>> m_bodies;
};

}  // namespace qmdl
