// The per-archive file-version registry: the code that opens a stream
// registers the document's version for the archive of that stream, and every
// restore operation looks its archive up and tests the version.
#pragma once

#include "platform/types.h"

namespace qmdl {

class CArchive;

// The newest document version that this library reads, and the answer for an
// archive whose version was never set.
inline constexpr int kLatestSupportedVersion = 8000;

class moArchiveHelperObject_c {
public:
    // Version 0; enters archive -> this helper, replacing any entry. The
    // registration holds only while that archive lives: one destroyed before
    // its helper leaves the entry to no later archive at its address.
    explicit moArchiveHelperObject_c(const CArchive* archive);
    // Removes the archive's entry if it is still this helper's.
    ~moArchiveHelperObject_c();
    moArchiveHelperObject_c(const moArchiveHelperObject_c&) = delete;
    moArchiveHelperObject_c& operator=(const moArchiveHelperObject_c&) = delete;

    void setVersion(int version) { m_version = version; }
    int version() const { return m_version; }
    const CArchive* archive() const { return m_archive; }
    // The serial of the archive registered: an archive that reuses the
    // address of one gone finds no registration.
    ULONGLONG archiveSerial() const { return m_archiveSerial; }

private:
    const CArchive* m_archive;
    ULONGLONG m_archiveSerial;
    int m_version = 0;
};

class moArchiveHelperRef {
public:
    explicit moArchiveHelperRef(const CArchive* archive);
    explicit moArchiveHelperRef(const CArchive& archive) : moArchiveHelperRef(&archive) {}

    // The registered version; 8000 when it was never set or when the archive
    // has no registration at all.
    int getVersion() const;
    const moArchiveHelperObject_c* helper() const { return m_helper; }

private:
    const moArchiveHelperObject_c* m_helper;
};

// The map insertion used by the helper's constructor.
void registerArchiveHelper(const CArchive* archive, moArchiveHelperObject_c* helper);

// The version registered for an archive (shorthand for moArchiveHelperRef).
int getArchiveVersion(const CArchive& archive);

}  // namespace qmdl
