#include "api/reader.h"

#include "document/disp_lists_doc.h"
#include "storage/stream_decode_limit.h"

namespace qmdl {

QMXIDLReader* QMXIDLReader::CreateDLReader() { return new QMXDLReader(); }

void QMXIDLReader::DestroyDLReader(QMXIDLReader* reader) { delete reader; }

void QMXIDLReader::SetStreamDecodeLimit(unsigned long long bytes) { suSetStreamDecodeLimit(bytes); }

unsigned long long QMXIDLReader::GetStreamDecodeLimit() { return suGetStreamDecodeLimit(); }

QMXDLReader_FileLoadResult QMXDLReader::OpenFile(const QMXDLAPIString& path, QMXIDLDocument** document) {
    // Gone before anything is read: a failed open leaves no document either.
    m_document.reset();
    if (document) *document = nullptr;
    QMXDLReader_FileLoadResult result = QMXDLReader_FileLoad_ReadError;
    try {
        auto doc = std::make_unique<CDispListsDoc>();
        DWORD version = 0;
        const CString widePath = static_cast<const EString&>(path).ToCString();
        result = doc->ReadFile(widePath, version);
        if (result == QMXDLReader_FileLoad_OK) m_document = std::make_unique<QMXDLDocument>(std::move(doc), version);
    } catch (...) {
        // Whatever escapes the document reader (a logic error of a storage,
        // memory running out) is a read error for the host; the document
        // created here is freed on the way out.
        m_document.reset();
        result = QMXDLReader_FileLoad_ReadError;
    }
    if (document) *document = m_document.get();
    return result;
}

int QMXDLReader::GetLatestSupportedVersion() { return CDispListsDoc::GetLatestSupportedVersion(); }

}  // namespace qmdl
