// Placeholder until the Win32 file calls are available.
#include "storage/zip_file_io.h"

namespace qmdl {

namespace {
class NoFiles final : public kvtFileSystem {
public:
    std::unique_ptr<kvtFile> open(std::u16string_view, kvtOpenMode) override { return nullptr; }
    DWORD readStart(std::u16string_view, HANDLE, BYTE*, DWORD) override { return 0; }
    bool stamp(std::u16string_view, HANDLE, kvtFileStamp*) override { return false; }
    std::unique_ptr<kvtFile> createTemporary(std::u16string_view, std::u16string*) override { return nullptr; }
    bool replace(std::u16string_view, kvtFile&) override { return false; }
    bool remove(std::u16string_view) override { return false; }
};
}  // namespace

kvtFileSystem& kvtWin32FileSystem() {
    static NoFiles files;
    return files;
}

zipIoDescriptor& zipDefaultIo() {
    static kvtArchiveIo io(kvtWin32FileSystem(), 0, 0, 0);
    return io;
}

}  // namespace qmdl
