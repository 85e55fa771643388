// The file version of a read: the code that opens a stream sets the
// document's version for the archive of that stream, and every restore
// operation reads it from the archive's read context and tests it.
#pragma once

#include <memory>

#include "foundation/read_context.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;

// The newest document version that this library reads, and the answer for an
// archive whose version was never set.
inline constexpr int kLatestSupportedVersion = 8000;

// Sets the version of one archive's read for as long as it lives. Helpers
// of one archive nest: the innermost one's version holds, and when it goes
// the one it hid holds again (one that goes out of order leaves the
// innermost alone). A helper that outlives its archive touches nothing.
class moArchiveHelperObject_c {
public:
    // Version 0 for the archive, until setVersion.
    explicit moArchiveHelperObject_c(const CArchive* archive);
    ~moArchiveHelperObject_c();
    moArchiveHelperObject_c(const moArchiveHelperObject_c&) = delete;
    moArchiveHelperObject_c& operator=(const moArchiveHelperObject_c&) = delete;

    void setVersion(int version);
    int version() const { return m_version; }
    const CArchive* archive() const { return m_archive; }

private:
    friend void registerArchiveHelper(const CArchive* archive, moArchiveHelperObject_c* helper);

    const CArchive* m_archive;
    std::weak_ptr<moReadContext> m_context;
    // The helper of the same archive that this one hides, or null.
    moArchiveHelperObject_c* m_outer = nullptr;
    int m_version = 0;
};

class moArchiveHelperRef {
public:
    explicit moArchiveHelperRef(const CArchive* archive)
        : m_context(archive ? moFindReadContext(*archive) : nullptr) {}
    explicit moArchiveHelperRef(const CArchive& archive) : moArchiveHelperRef(&archive) {}

    // The version in force; 8000 when it was never set.
    int getVersion() const {
        return m_context && m_context->version != 0 ? m_context->version : kLatestSupportedVersion;
    }
    // The helper whose version is in force, or null.
    const moArchiveHelperObject_c* helper() const { return m_context ? m_context->versionHelper : nullptr; }

private:
    const moReadContext* m_context;
};

// Makes helper the innermost of the archive (the helper's constructor).
void registerArchiveHelper(const CArchive* archive, moArchiveHelperObject_c* helper);

// The version in force for an archive (shorthand for moArchiveHelperRef).
inline int getArchiveVersion(const CArchive& archive) { return moArchiveHelperRef(archive).getVersion(); }

}  // namespace qmdl
