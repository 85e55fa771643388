// Reading fixture bytes the way a display-list stream is read: a loading
// archive over the bytes with a registered version.
#pragma once

#include "fixtures/bytes.h"
#include "foundation/archive.h"
#include "foundation/version_registry.h"
#include "platform/file.h"

namespace qmdl::test {

class ItemArchive {
public:
    ItemArchive(fixtures::Bytes bytes, int version)
        : m_bytes(std::move(bytes)), m_file(m_bytes.data(), m_bytes.size()), m_ar(&m_file, CArchive::load),
          m_helper(&m_ar) {
        m_helper.setVersion(version);
    }
    ItemArchive(const ItemArchive&) = delete;
    ItemArchive& operator=(const ItemArchive&) = delete;

    CArchive& ar() { return m_ar; }
    // Whether every byte was read.
    bool atEnd() {
        BYTE b;
        return m_ar.Read(&b, 1) == 0;
    }

private:
    fixtures::Bytes m_bytes;
    CMemFile m_file;
    CArchive m_ar;
    moArchiveHelperObject_c m_helper;
};

}  // namespace qmdl::test
