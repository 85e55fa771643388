// A loading archive over fixture bytes, read under a registered version, as
// the document reader registers the display-list version for its stream.
#pragma once

#include "foundation/archive.h"
#include "foundation/version_registry.h"
#include "platform/file.h"
#include "support/bytes.h"

namespace qmdl::test {

class VersionedArchive {
public:
    VersionedArchive(Bytes bytes, int version)
        : m_bytes(std::move(bytes)), m_file(m_bytes.data(), m_bytes.size()), m_ar(&m_file, CArchive::load),
          m_helper(&m_ar) {
        m_helper.setVersion(version);
    }
    VersionedArchive(const VersionedArchive&) = delete;
    VersionedArchive& operator=(const VersionedArchive&) = delete;

    CArchive& ar() { return m_ar; }
    // Whether every byte was read.
    bool atEnd() {
        BYTE b;
        return m_ar.Read(&b, 1) == 0;
    }

private:
    Bytes m_bytes;
    CMemFile m_file;
    CArchive m_ar;
    moArchiveHelperObject_c m_helper;
};

}  // namespace qmdl::test
