/*
 * Reads compound files back for tests, through the storage interfaces as a map from path to
 * contents, and through Python's olefile module as a text listing. The map comes from walking the
 * storages recursively and reading each stream whole. Failed storage calls are recorded as test
 * failures and the helpers return what they have, so a result may be empty or incomplete.
 */
#include "support/storage_reads.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "fixtures/bytes.h"
#include "fixtures/cfb_image.h"
#include "platform/cfb/storage_entry_points.h"
#include "platform/utf_conversion.h"

namespace qmdl::test {

using fixtures::ComPtr;
using fixtures::RunPython;

namespace {

constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Returns void because ASSERT_EQ needs it. A failure in a nested call ends only that level; the
// parent goes on.
void Collect(IStorage* storage, const std::string& prefix, std::map<std::string, Bytes>& out) {
    ComPtr<IEnumSTATSTG> e;
    ASSERT_EQ(storage->EnumElements(0, nullptr, 0, e.out()), S_OK);
    STATSTG st{};
    while (e->Next(1, &st, nullptr) == S_OK) {
        // The caller must free the name that the enumerator allocated, so it is copied first.
        const std::u16string name = st.pwcsName;
        CoTaskMemFree(st.pwcsName);
        const std::string path = prefix + Utf16ToUtf8(name);
        if (st.type == STGTY_STREAM) {
            out[path] = ReadStream(storage, name);
            EXPECT_EQ(out[path].size(), st.cbSize.QuadPart) << path;
        } else {
            // This entry keeps even an empty storage visible: A holding stream B gives "A/" and
            // "A/B".
            out[path + "/"] = {};
            ComPtr<IStorage> sub;
            ASSERT_EQ(storage->OpenStorage(name.c_str(), nullptr, kRead, nullptr, 0, sub.out()), S_OK);
            Collect(sub.get(), path + "/", out);
        }
    }
}

}  // namespace

Bytes ReadAll(IStream* stream) {
    Bytes out;
    STATSTG st{};
    EXPECT_EQ(stream->Stat(&st, STATFLAG_NONAME), S_OK);
    out.resize(static_cast<std::size_t>(st.cbSize.QuadPart));
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{.QuadPart = 0}, STREAM_SEEK_SET, nullptr), S_OK);
    std::size_t done = 0;
    while (done < out.size()) {
        ULONG got = 0;
        const ULONG want = static_cast<ULONG>(std::min<std::size_t>(out.size() - done, 1u << 20));
        EXPECT_EQ(stream->Read(out.data() + done, want, &got), S_OK);
        // A read of nothing would otherwise loop forever. After a short read the buffer keeps its
        // full size, with zeros at the end.
        if (got == 0) break;
        done += got;
    }
    EXPECT_EQ(done, out.size());
    return out;
}

Bytes ReadStream(IStorage* storage, const std::u16string& name) {
    ComPtr<IStream> stream;
    const HRESULT hr = storage->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.out());
    EXPECT_EQ(hr, S_OK) << "stream " << Utf16ToUtf8(name);
    if (FAILED(hr)) return {};
    return ReadAll(stream.get());
}

std::vector<std::u16string> ElementNames(IStorage* storage) {
    std::vector<std::u16string> names;
    ComPtr<IEnumSTATSTG> e;
    EXPECT_EQ(storage->EnumElements(0, nullptr, 0, e.out()), S_OK);
    if (!e) return names;
    STATSTG batch[16];
    for (;;) {
        ULONG got = 0;
        const HRESULT hr = e->Next(16, batch, &got);
        // The last batch comes with S_FALSE yet may hold names, so they are taken before the
        // result is tested: 20 elements arrive as 16, then 4.
        for (ULONG k = 0; k < got; ++k) {
            names.emplace_back(batch[k].pwcsName);
            CoTaskMemFree(batch[k].pwcsName);
        }
        if (hr != S_OK) break;
    }
    return names;
}

std::map<std::string, Bytes> ReadCompoundFile(const std::string& file) {
    std::map<std::string, Bytes> out;
    ComPtr<IStorage> root;
    EXPECT_EQ(StgOpenStorage(Utf8ToUtf16(file).c_str(), nullptr, STGM_READ | STGM_TRANSACTED, nullptr, 0, root.out()),
              S_OK)
        << file;
    if (root) Collect(root.get(), "", out);
    return out;
}

bool HaveOlefile() { return RunPython("import olefile\n") == 0; }

std::string OlefileListing(const std::string& file) {
    // The raw string keeps backslashes in the path. A 5-byte stream B in storage A prints as
    // "A/B", a tab and 5.
    const std::string script =
        "import olefile\n"
        "ole = olefile.OleFileIO(r'''" + file + "''')\n"
        "rows = []\n"
        "for entry in ole.listdir(streams=True, storages=True):\n"
        "    path = '/'.join(entry)\n"
        "    if ole.get_type(entry) == olefile.STGTY_STORAGE:\n"
        "        rows.append(path + '/')\n"
        "    else:\n"
        "        rows.append(path + '\\t' + str(ole.get_size(entry)))\n"
        "print('\\n'.join(sorted(rows)))\n";
    std::string output;
    EXPECT_EQ(RunPython(script, &output), 0) << output;
    return output;
}

}  // namespace qmdl::test
