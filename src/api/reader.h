// The host's door into the library: a reader opens one document file at a
// time and hands out the document object, which it owns until the next open
// or its own destruction.
#pragma once

#include <memory>

#include "api/api_string.h"
#include "api/document.h"
#include "document/file_load_result.h"
#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT QMXIDLReader {
public:
    virtual ~QMXIDLReader() = default;
    // Replaces the current document by the file at path. On any result but 0
    // the reader holds no document and *document is null.
    virtual QMXDLReader_FileLoadResult OpenFile(const QMXDLAPIString& path, QMXIDLDocument** document) = 0;
    virtual int GetLatestSupportedVersion() = 0;

    static QMXIDLReader* CreateDLReader();
    // Null is ignored.
    static void DestroyDLReader(QMXIDLReader* reader);

    // The most bytes that any one stream of a document may decode to (a
    // user texture, a picture's pixels, a zip container's entry). A stream
    // beyond it is refused as a broken one is: a texture or picture goes
    // missing and the document still opens. 1 GiB unless set; 0 restores
    // that. Process-wide, for every reader; opens already running may see
    // the old value.
    static void SetStreamDecodeLimit(unsigned long long bytes);
    static unsigned long long GetStreamDecodeLimit();
};

class QMDL_EXPORT QMXDLReader final : public QMXIDLReader {
public:
    QMXDLReader() = default;
    QMXDLReader(const QMXDLReader&) = delete;
    QMXDLReader& operator=(const QMXDLReader&) = delete;
    ~QMXDLReader() override = default;

    QMXDLReader_FileLoadResult OpenFile(const QMXDLAPIString& path, QMXIDLDocument** document) override;
    int GetLatestSupportedVersion() override;

private:
    std::unique_ptr<QMXDLDocument> m_document;
};

}  // namespace qmdl
