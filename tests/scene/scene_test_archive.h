// Reading and writing scene records over memory archives registered under a
// file version, as the document reader registers its streams.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "fixtures/bytes.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/cstring.h"

namespace qmdl::scene_test {

// Runs read(ar) over the bytes under the version; answers how many bytes
// were left unread.
template <class F>
std::size_t readAt(const fixtures::Bytes& bytes, int version, F&& read) {
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    moArchiveHelperObject_c helper(&ar);
    helper.setVersion(version);
    read(ar);
    std::size_t left = 0;
    BYTE b;
    while (ar.Read(&b, 1) == 1) ++left;
    return left;
}

// The bytes that write(ar) stores under the version.
template <class F>
fixtures::Bytes storeAt(int version, F&& write) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        moArchiveHelperObject_c helper(&ar);
        helper.setVersion(version);
        write(ar);
        ar.Close();
    }
    return fixtures::Bytes(file.Data(), file.Data() + file.Size());
}

// Every strict prefix of the bytes must fail with an archive exception of
// the end-of-file cause, never crash or leak. A cut inside a class name is a
// bad class: classTags holds the offset of each new-class tag and the length
// of the class's name.
struct ClassTag {
    std::size_t offset;
    std::size_t nameLength;
};
template <class F>
void expectEveryTruncationFails(const fixtures::Bytes& bytes, int version, F&& read,
                                std::initializer_list<ClassTag> classTags = {}) {
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const fixtures::Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        try {
            readAt(cut, version, read);
            ADD_FAILURE() << "a record cut to " << n << " of " << bytes.size() << " bytes was read";
        } catch (const CArchiveException& e) {
            int expected = CArchiveException::endOfFile;
            for (const ClassTag& t : classTags)
                if (n >= t.offset + 6 && n < t.offset + 6 + t.nameLength) expected = CArchiveException::badClass;
            EXPECT_EQ(e.m_cause, expected) << "cut at " << n;
        }
    }
}

inline std::u16string u16(const CString& s) { return s.str(); }

}  // namespace qmdl::scene_test
