#include "platform/cfb/compound_file_context.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/cfb/compound_file_io.h"

namespace qmdl::cfb {

namespace {

std::string BaseOf(const std::string& path) {
    const auto cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

Context::Context(ILockBytes* bytes, const RootOptions& options, std::shared_ptr<Image> image)
    : m_bytes(bytes), m_file(options.file), m_name(options.name), m_deleteOnRelease(options.deleteOnRelease),
      m_image(std::move(image)) {
    m_bytes->AddRef();
    m_sectorSize = m_image->sectorSize();
    if (m_file && m_deleteOnRelease) m_deletePath = m_file->path();
}

Context::~Context() {
    m_contents.clear();
    m_image.reset();
    m_bytes->Release();
    if (!m_deletePath.empty()) ::unlink(m_deletePath.c_str());
}

HRESULT Context::Materialize(Content& content) {
    std::vector<BYTE> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(content.size));
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    for (ULONGLONG done = 0; done < content.size;) {
        const auto n = static_cast<ULONG>(std::min<ULONGLONG>(content.size - done, 1u << 30));
        const HRESULT hr = content.Read(done, bytes.data() + done, n, nullptr);
        if (FAILED(hr)) return hr;
        done += n;
    }
    content.bytes = std::move(bytes);
    content.image.reset();
    return S_OK;
}

HRESULT Context::WriteTree(const Node& root, const std::function<void()>& beforeInstall) {
    // By path, the new image goes beside the file and replaces it by name, so
    // that a failure at any point leaves the old file whole. Otherwise (or
    // when the folder takes no new file) it is built in a temporary and
    // copied over the byte array.
    FileLockBytes* temp = nullptr;
    bool replace = false;
    if (m_file && !m_file->path().empty()) {
        const std::string& path = m_file->path();
        replace = SUCCEEDED(FileLockBytes::CreateTemporary(FolderOf(path), "." + BaseOf(path) + ".", false, &temp));
    }
    HRESULT hr = S_OK;
    if (!temp) {
        hr = FileLockBytes::CreateTemporary("", "qmdl-cfb-", true, &temp);
        if (FAILED(hr)) return hr;
    }
    auto discard = [&] {
        if (replace) ::unlink(temp->path().c_str());
        temp->Release();
    };
    std::vector<Placement> placements;
    hr = WriteImage(root, m_sectorSize, temp, placements);
    if (FAILED(hr)) {
        discard();
        return hr;
    }
    beforeInstall();

    ILockBytes* target = m_bytes;
    if (replace) {
        struct stat st {};
        const unsigned mode = ::fstat(m_file->descriptor(), &st) == 0 ? st.st_mode : 0644;
        hr = temp->ReplaceFile(m_file->path(), mode);
        if (FAILED(hr)) {
            discard();
            return hr;
        }
        target = temp;
    } else {
        // The old bytes are about to be overwritten: whatever still reads
        // from them and is not in the new image moves to memory first.
        std::unordered_set<const Content*> placed;
        for (const auto& p : placements) placed.insert(p.content);
        for (const auto& weak : m_contents) {
            const auto content = weak.lock();
            if (!content || content->image != m_image || placed.count(content.get())) continue;
            hr = Materialize(*content);
            if (FAILED(hr)) {
                discard();
                return hr;
            }
        }
        std::vector<BYTE> piece(std::size_t{1} << 20);
        ULONGLONG offset = 0;
        for (;;) {
            ULONG got = 0, put = 0;
            hr = temp->ReadAt(ULARGE_INTEGER{.QuadPart = offset}, piece.data(), static_cast<ULONG>(piece.size()), &got);
            if (FAILED(hr) || got == 0) break;
            hr = m_bytes->WriteAt(ULARGE_INTEGER{.QuadPart = offset}, piece.data(), got, &put);
            if (SUCCEEDED(hr) && put != got) hr = STG_E_WRITEFAULT;
            if (FAILED(hr)) break;
            offset += got;
        }
        if (SUCCEEDED(hr)) hr = m_bytes->SetSize(ULARGE_INTEGER{.QuadPart = offset});
        if (SUCCEEDED(hr)) hr = m_bytes->Flush();
        temp->Release();
        temp = nullptr;
        if (FAILED(hr)) return hr;
    }

    std::shared_ptr<Image> fresh;
    std::shared_ptr<Node> ignored;
    hr = Image::Open(target, fresh, ignored);
    if (replace) {
        // The byte array is now the new file; the old one stays readable for
        // whatever still refers to it.
        m_bytes->Release();
        m_bytes = temp;
        m_file = temp;
    }
    if (FAILED(hr)) return hr;
    for (const auto& p : placements) Repoint(*p.content, fresh, p.start, p.mini);
    m_image = std::move(fresh);
    m_written = m_changes;
    return S_OK;
}

}  // namespace qmdl::cfb
