/*
 * Turns a flat list of paths into a storage tree on disk and flattens such a tree back into a map.
 * For writing, each path is split at '/', the storages on the way are opened or created, the last
 * part becomes a stream, and the root is committed after the last node. Reading walks the tree
 * recursively and rebuilds the same path form, so both directions can be compared key by key. A
 * listing made by Python's olefile gives a second reading that does not pass through the storage
 * interfaces.
 */
#include "support/compound_document.h"

#include <gtest/gtest.h>

#include "foundation/archive.h"
#include "platform/cstring.h"
#include "platform/ole_storage.h"
#include "support/archive_writer.h"
#include "support/cfb_image.h"

namespace qmdl::test {

namespace {

// Structured storage demands exclusive sharing for nested storages, so both modes carry that flag.
constexpr DWORD kWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Opens or creates the storages along parts; answers the innermost with a
// reference of its own.
IStorage* Descend(IStorage* root, const std::vector<std::u16string>& parts) {
    // The extra reference lets the loop release every level alike, the root included. With no
    // parts the caller gets the root itself and still has one reference to release.
    root->AddRef();
    IStorage* current = root;
    for (const auto& part : parts) {
        IStorage* next = nullptr;
        // Opening comes first so that nodes can share a storage: after "A/x", the path "A/y" finds
        // A instead of creating it again.
        if (FAILED(current->OpenStorage(part.c_str(), nullptr, kWrite, nullptr, 0, &next))) {
            EXPECT_EQ(current->CreateStorage(part.c_str(), kWrite, 0, 0, &next), S_OK) << Utf16ToUtf8(part);
        }
        current->Release();
        current = next;
        // A null result ends the walk before it would be dereferenced, so callers that use the
        // result must check it.
        if (!current) break;
    }
    return current;
}

// A trailing '/' adds no empty part: "A/B/" and "A/B" both give {A, B}, and the caller must look
// at the path itself to tell a storage from a stream.
std::vector<std::u16string> Split(const std::string& path) {
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        const auto cut = path.find('/', start);
        parts.push_back(Utf8ToUtf16(path.substr(start, cut == std::string::npos ? std::string::npos : cut - start)));
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    return parts;
}

// The prefix is empty or ends in '/'. A failed ASSERT leaves only the current call, so an outer
// level goes on with its next element.
void Collect(IStorage* storage, const std::string& prefix, std::map<std::string, Bytes>& out) {
    ComPtr<IEnumSTATSTG> e;
    ASSERT_EQ(storage->EnumElements(0, nullptr, 0, e.out()), S_OK);
    STATSTG st{};
    while (e->Next(1, &st, nullptr) == S_OK) {
        const std::u16string name = st.pwcsName;
        // The enumerator allocates the name and the caller must free it, which is why it is copied
        // first.
        CoTaskMemFree(st.pwcsName);
        const std::string path = prefix + Utf16ToUtf8(name);
        if (st.type == STGTY_STREAM) {
            out[path] = ReadStream(storage, name);
            EXPECT_EQ(out[path].size(), st.cbSize.QuadPart) << path;
        } else {
            out[path + "/"] = {};
            ComPtr<IStorage> sub;
            ASSERT_EQ(storage->OpenStorage(name.c_str(), nullptr, kRead, nullptr, 0, sub.out()), S_OK);
            Collect(sub.get(), path + "/", out);
        }
    }
}

}  // namespace

void WriteCompoundFile(const std::string& file, const std::vector<NodeSpec>& nodes) {
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(Utf8ToUtf16(file).c_str(), kWrite | STGM_CREATE, 0, root.out()), S_OK) << file;
    for (const NodeSpec& node : nodes) {
        auto parts = Split(node.path);
        const bool isStorage = !node.path.empty() && node.path.back() == '/';
        if (isStorage) {
            ComPtr<IStorage> made(Descend(root.get(), parts));
            continue;
        }
        const std::u16string leaf = parts.back();
        parts.pop_back();
        ComPtr<IStorage> parent(Descend(root.get(), parts));
        ASSERT_TRUE(parent) << node.path;
        WriteStream(parent.get(), leaf, node.data);
    }
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

std::map<std::string, Bytes> ReadCompoundFile(const std::string& file) {
    std::map<std::string, Bytes> out;
    ComPtr<IStorage> root;
    // Transacted mode allows a read-only open without the sharing flags that direct mode requires.
    EXPECT_EQ(StgOpenStorage(Utf8ToUtf16(file).c_str(), nullptr, STGM_READ | STGM_TRANSACTED, nullptr, 0, root.out()),
              S_OK)
        << file;
    if (root) Collect(root.get(), "", out);
    return out;
}

bool HaveOlefile() { return RunPython("import olefile\n") == 0; }

std::string OlefileListing(const std::string& file) {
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

Bytes DrainArchive(CArchive* archive) {
    Bytes out;
    BYTE piece[65536];
    for (UINT got; (got = archive->Read(piece, sizeof piece)) > 0;) out.insert(out.end(), piece, piece + got);
    return out;
}

Bytes ArchivedText(const std::u16string& text) {
    ArchiveWriter writer;
    writer.wstr(text);
    return writer.bytes();
}

}  // namespace qmdl::test
