// A part of a part document or of an assembly component: its name, its
// shaded model and its model-level visual properties.
#pragma once

#include <memory>

#include "api/api_string.h"
#include "platform/export.h"

namespace qmdl {

class QMXDLDocument;
class QMXDLPartTessellation;
class QMXDLVisualProperties;
class QMXIDLPartTessellation;
class QMXIDLVisualProperties;
class uoTempPartTessData_c;

class QMDL_EXPORT QMXIDLPart {
public:
    virtual ~QMXIDLPart() = default;
    virtual QMXDLAPIString GetName() = 0;
    // Null when the part has no tessellation.
    virtual QMXIDLPartTessellation* GetTessellation() = 0;
    // The model's properties of the display state key; once an object is
    // handed out, the same one is answered for every key.
    virtual QMXIDLVisualProperties* GetVisualProperties(int key) = 0;
    // The tessellation's display-state key; -1 without tessellation.
    virtual int GetTessDataValue() = 0;
};

class QMDL_EXPORT QMXDLPart final : public QMXIDLPart {
public:
    // Nothing is owned; document may be null (a part made outside a
    // document), data may be null (no tessellation).
    QMXDLPart(QMXDLDocument* document, uoTempPartTessData_c* data, const EString& name);
    QMXDLPart(const QMXDLPart&) = delete;
    QMXDLPart& operator=(const QMXDLPart&) = delete;
    ~QMXDLPart() override;

    QMXDLAPIString GetName() override;
    QMXIDLPartTessellation* GetTessellation() override;
    QMXIDLVisualProperties* GetVisualProperties(int key) override;
    int GetTessDataValue() override;

    QMXDLDocument* getDocument() const { return m_document; }
    uoTempPartTessData_c* getTessData() const { return m_data; }

private:
    QMXDLDocument* m_document;
    uoTempPartTessData_c* m_data;
    EString m_name;
    bool m_tessellationBuilt = false;
    std::unique_ptr<QMXDLPartTessellation> m_tessellation;
    std::unique_ptr<QMXDLVisualProperties> m_visualProperties;
};

}  // namespace qmdl
