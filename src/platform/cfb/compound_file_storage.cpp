#include "platform/com_object.h"
#include "platform/compound_file_storage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_set>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/compound_file.h"
#include "platform/compound_file_io.h"
#include "platform/cstring.h"

namespace qmdl::cfb {

namespace {

constexpr DWORD kAccessMask = 3;
constexpr DWORD kShareMask = 0x70;

bool WantsWrite(DWORD mode) { return (mode & kAccessMask) != STGM_READ; }
bool ValidAccess(DWORD mode) { return (mode & kAccessMask) != 3; }

std::string BaseOf(const std::string& path) {
    const auto cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Stream contents shared by the objects of one file, the byte array they
// come from, and the commit that writes them.
class Context {
public:
    Context(ILockBytes* bytes, const RootOptions& options, std::shared_ptr<Image> image)
        : m_bytes(bytes), m_file(options.file), m_name(options.name), m_deleteOnRelease(options.deleteOnRelease),
          m_image(std::move(image)) {
        m_bytes->AddRef();
        m_sectorSize = m_image->sectorSize();
        if (m_file && m_deleteOnRelease) m_deletePath = m_file->path();
    }
    ~Context() {
        m_contents.clear();
        m_image.reset();
        m_bytes->Release();
        if (!m_deletePath.empty()) ::unlink(m_deletePath.c_str());
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const std::u16string& name() const { return m_name; }
    ULONGLONG maxStreamBytes() const { return m_sectorSize == 512 ? 0xFFFFFFFFull : ULONGLONG{1} << 40; }

    void Track(const std::shared_ptr<Content>& content) {
        if (m_contents.size() >= 2 * m_liveAtPrune + 64) {
            std::erase_if(m_contents, [](const std::weak_ptr<Content>& w) { return w.expired(); });
            m_liveAtPrune = m_contents.size();
        }
        m_contents.push_back(content);
    }
    void Changed() { ++m_changes; }
    bool Dirty() const { return m_changes != m_written; }
    void MarkClean() { m_changes = m_written; }

    // Writes root as the file's new image. beforeInstall runs once the new
    // image is complete and before the old one is replaced.
    HRESULT WriteTree(const Node& root, const std::function<void()>& beforeInstall);

private:
    HRESULT Materialize(Content& content);

    ILockBytes* m_bytes;
    FileLockBytes* m_file;
    std::u16string m_name;
    bool m_deleteOnRelease;
    std::string m_deletePath;
    std::shared_ptr<Image> m_image;
    ULONG m_sectorSize;
    std::vector<std::weak_ptr<Content>> m_contents;
    std::size_t m_liveAtPrune = 0;
    ULONGLONG m_changes = 0;
    ULONGLONG m_written = 0;
};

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

// ---------------------------------------------------------------------------

struct EnumItem {
    std::u16string name;
    DWORD type;
    ULONGLONG size;
    FILETIME created, modified;
    CLSID clsid;
    DWORD stateBits;
};

class Enumerator final : public ComObject<IEnumSTATSTG, IID_IEnumSTATSTG> {
public:
    explicit Enumerator(std::shared_ptr<const std::vector<EnumItem>> items) : m_items(std::move(items)) {}
    virtual ~Enumerator() = default;

    HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) override {
        if (fetched) *fetched = 0;
        if (!elements) return STG_E_INVALIDPOINTER;
        if (count > 1 && !fetched) return STG_E_INVALIDPARAMETER;
        ULONG n = 0;
        for (; n < count && m_position < m_items->size(); ++n, ++m_position) {
            const EnumItem& item = (*m_items)[m_position];
            STATSTG& s = elements[n];
            s = STATSTG{};
            if (FAILED(CopyStatName(&s, item.name, STATFLAG_DEFAULT))) {
                for (ULONG k = 0; k < n; ++k) {
                    CoTaskMemFree(elements[k].pwcsName);
                    elements[k].pwcsName = nullptr;
                }
                m_position -= n;
                return STG_E_INSUFFICIENTMEMORY;
            }
            s.type = item.type;
            s.cbSize.QuadPart = item.size;
            s.ctime = item.created;
            s.mtime = item.modified;
            s.clsid = item.clsid;
            s.grfStateBits = item.stateBits;
        }
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        const std::size_t left = m_items->size() - m_position;
        m_position += std::min<std::size_t>(left, count);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        m_position = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumSTATSTG** clone) override {
        if (!clone) return STG_E_INVALIDPOINTER;
        auto* copy = new (std::nothrow) Enumerator(m_items);
        if (!copy) return STG_E_INSUFFICIENTMEMORY;
        copy->m_position = m_position;
        *clone = copy;
        return S_OK;
    }

private:
    std::shared_ptr<const std::vector<EnumItem>> m_items;
    std::size_t m_position = 0;
};

// ---------------------------------------------------------------------------

class Storage;

class Stream final : public ComObject<IStream, IID_ISequentialStream, IID_IStream> {
public:
    Stream(std::shared_ptr<Context> context, Storage* parent, std::shared_ptr<Node> node, DWORD mode);
    virtual ~Stream();

    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        if (read) *read = 0;
        if (!buffer && count) return STG_E_INVALIDPOINTER;
        if (m_node->detached) return STG_E_REVERTED;
        if ((m_mode & kAccessMask) == STGM_WRITE) return STG_E_ACCESSDENIED;
        ULONG got = 0;
        const HRESULT hr = m_node->content->Read(m_position, buffer, count, &got);
        if (FAILED(hr)) return hr;
        m_position += got;
        if (read) *read = got;
        return S_OK;
    }
    HRESULT Write(const void* data, ULONG count, ULONG* written) override {
        if (written) *written = 0;
        if (!data && count) return STG_E_INVALIDPOINTER;
        HRESULT hr = Writable();
        if (FAILED(hr)) return hr;
        if (count == 0) return S_OK;
        const ULONGLONG end = m_position + count;
        if (end > m_context->maxStreamBytes()) return STG_E_MEDIUMFULL;
        Content& c = *m_node->content;
        if (end > c.size) {
            hr = Resize(c, end);
            if (FAILED(hr)) return hr;
        }
        std::memcpy(c.bytes.data() + m_position, data, count);
        m_position = end;
        m_context->Changed();
        if (written) *written = count;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        if (m_node->detached) return STG_E_REVERTED;
        LONGLONG base;
        switch (origin) {
            case STREAM_SEEK_SET: base = 0; break;
            case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(m_position); break;
            case STREAM_SEEK_END: base = static_cast<LONGLONG>(m_node->content->size); break;
            default: return STG_E_INVALIDFUNCTION;
        }
        LONGLONG target;
        if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0) return STG_E_INVALIDFUNCTION;
        m_position = static_cast<ULONGLONG>(target);
        if (newPosition) newPosition->QuadPart = m_position;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER size) override {
        HRESULT hr = Writable();
        if (FAILED(hr)) return hr;
        if (size.QuadPart > m_context->maxStreamBytes()) return STG_E_MEDIUMFULL;
        if (size.QuadPart == m_node->content->size) return S_OK;
        hr = Resize(*m_node->content, size.QuadPart);
        if (SUCCEEDED(hr)) m_context->Changed();
        return hr;
    }
    HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
        if (read) read->QuadPart = 0;
        if (written) written->QuadPart = 0;
        if (!target) return STG_E_INVALIDPOINTER;
        std::vector<BYTE> piece;
        try {
            piece.resize(std::size_t{1} << 16);
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        ULONGLONG done = 0, put = 0;
        HRESULT hr = S_OK;
        while (done < count.QuadPart) {
            ULONG got = 0;
            hr = Read(piece.data(), static_cast<ULONG>(std::min<ULONGLONG>(piece.size(), count.QuadPart - done)), &got);
            if (FAILED(hr) || got == 0) break;
            done += got;
            ULONG w = 0;
            hr = target->Write(piece.data(), got, &w);
            put += w;
            if (FAILED(hr)) break;
        }
        if (read) read->QuadPart = done;
        if (written) written->QuadPart = put;
        return hr;
    }
    HRESULT Commit(DWORD) override { return m_node->detached ? STG_E_REVERTED : S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG* statstg, DWORD statFlag) override {
        if (!statstg) return STG_E_INVALIDPOINTER;
        *statstg = STATSTG{};
        if (m_node->detached) return STG_E_REVERTED;
        statstg->type = STGTY_STREAM;
        statstg->cbSize.QuadPart = m_node->content->size;
        statstg->grfMode = m_mode;
        return CopyStatName(statstg, m_node->name, statFlag);
    }
    HRESULT Clone(IStream** clone) override;

private:
    HRESULT Writable() {
        if (m_node->detached) return STG_E_REVERTED;
        if (!WantsWrite(m_mode)) return STG_E_ACCESSDENIED;
        // Copy on write: bytes still in a file, or shared with another
        // version of the tree, get a private copy in memory.
        auto& content = m_node->content;
        if (content->image || content.use_count() > 1) {
            auto fresh = std::make_shared<Content>();
            try {
                fresh->bytes.resize(static_cast<std::size_t>(content->size));
            } catch (const std::bad_alloc&) {
                return STG_E_INSUFFICIENTMEMORY;
            }
            for (ULONGLONG done = 0; done < content->size;) {
                const auto n = static_cast<ULONG>(std::min<ULONGLONG>(content->size - done, 1u << 30));
                const HRESULT hr = content->Read(done, fresh->bytes.data() + done, n, nullptr);
                if (FAILED(hr)) return hr;
                done += n;
            }
            fresh->size = content->size;
            m_context->Track(fresh);
            content = std::move(fresh);
        }
        return S_OK;
    }
    static HRESULT Resize(Content& c, ULONGLONG size) {
        try {
            if (size > c.bytes.capacity()) c.bytes.reserve(std::max<std::size_t>(size, c.bytes.capacity() * 2));
            c.bytes.resize(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        c.size = size;
        return S_OK;
    }

    std::shared_ptr<Context> m_context;
    Storage* m_parent;
    std::shared_ptr<Node> m_node;
    DWORD m_mode;
    ULONGLONG m_position = 0;
};

class Storage final : public ComObject<IStorage, IID_IStorage> {
public:
    // node: what this object shows; counted: the node of the parent's tree
    // that it holds open (the same node unless transacted).
    Storage(std::shared_ptr<Context> context, Storage* parent, std::shared_ptr<Node> counted, DWORD mode)
        : m_context(std::move(context)), m_parent(parent), m_counted(std::move(counted)), m_mode(mode) {
        if (m_parent) m_parent->AddRef();
        ++m_counted->openCount;
        // A read-only view never changes, so it needs no private copy.
        if (Transacted() && WantsWrite(m_mode)) {
            m_node = DeepCopy(*m_counted);
            if (!m_parent) m_baseline = DeepCopy(*m_counted);
        } else {
            m_node = m_counted;
        }
    }
    virtual ~Storage() {
        if (!m_parent && !Transacted() && WantsWrite(m_mode) && m_context->Dirty())
            m_context->WriteTree(*m_node, [] {});  // nothing can report a failure here
        --m_counted->openCount;
        m_node.reset();
        m_baseline.reset();
        m_counted.reset();
        if (m_parent) m_parent->Release();
    }

    HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStream** stream) override {
        if (stream) *stream = nullptr;
        if (!name || !stream) return STG_E_INVALIDPOINTER;
        HRESULT hr = CheckChildMode(mode, false);
        if (FAILED(hr)) return hr;
        std::shared_ptr<Node> node;
        hr = Replace(name, mode, false, node);
        if (FAILED(hr)) return hr;
        return MakeStream(node, mode, stream);
    }
    HRESULT OpenStream(const OLECHAR* name, void*, DWORD mode, DWORD, IStream** stream) override {
        if (stream) *stream = nullptr;
        if (!name || !stream) return STG_E_INVALIDPOINTER;
        HRESULT hr = CheckChildMode(mode, false);
        if (FAILED(hr)) return hr;
        if (mode & STGM_CREATE) return STG_E_INVALIDFLAG;
        std::shared_ptr<Node> node;
        hr = FindToOpen(name, false, node);
        if (FAILED(hr)) return hr;
        return MakeStream(node, mode, stream);
    }
    HRESULT CreateStorage(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStorage** storage) override {
        if (storage) *storage = nullptr;
        if (!name || !storage) return STG_E_INVALIDPOINTER;
        HRESULT hr = CheckChildMode(mode, true);
        if (FAILED(hr)) return hr;
        std::shared_ptr<Node> node;
        hr = Replace(name, mode, true, node);
        if (FAILED(hr)) return hr;
        return MakeStorage(node, mode, storage);
    }
    HRESULT OpenStorage(const OLECHAR* name, IStorage*, DWORD mode, SNB exclude, DWORD,
                        IStorage** storage) override {
        if (storage) *storage = nullptr;
        if (!name || !storage) return STG_E_INVALIDPOINTER;
        HRESULT hr = CheckChildMode(mode, true);
        if (FAILED(hr)) return hr;
        if (mode & STGM_CREATE) return STG_E_INVALIDFLAG;
        if (exclude && *exclude) return STG_E_INVALIDFUNCTION;
        std::shared_ptr<Node> node;
        hr = FindToOpen(name, true, node);
        if (FAILED(hr)) return hr;
        return MakeStorage(node, mode, storage);
    }
    HRESULT CopyTo(DWORD excludeCount, const IID* excludeIids, SNB excludeNames, IStorage* target) override {
        if (!target || (excludeCount && !excludeIids)) return STG_E_INVALIDPOINTER;
        HRESULT hr = Check();
        if (FAILED(hr)) return hr;
        // A copy into this storage or one below it would never end.
        void* raw = nullptr;
        for (Storage* s = dynamic_cast<Storage*>(target); s; s = s->m_parent)
            if (s == this) return STG_E_ACCESSDENIED;
        (void)raw;
        bool skipStorages = false, skipStreams = false;
        for (DWORD k = 0; k < excludeCount; ++k) {
            skipStorages |= excludeIids[k] == IID_IStorage;
            skipStreams |= excludeIids[k] == IID_IStream;
        }
        return CopyNode(*m_node, target, skipStorages, skipStreams, excludeNames);
    }
    HRESULT MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override {
        return STG_E_UNIMPLEMENTEDFUNCTION;
    }
    HRESULT Commit(DWORD) override {
        HRESULT hr = Check();
        if (FAILED(hr)) return hr;
        if (!WantsWrite(m_mode)) return S_OK;
        if (m_parent) {
            if (!Transacted()) return S_OK;  // the parent has the changes already
            auto copy = DeepCopy(*m_node);
            for (auto& [name, child] : m_counted->children) Detach(*child);
            m_counted->children = std::move(copy->children);
            m_counted->clsid = m_node->clsid;
            m_counted->stateBits = m_node->stateBits;
            m_counted->created = m_node->created;
            m_counted->modified = m_node->modified;
            m_context->Changed();
            return S_OK;
        }
        if (!m_context->Dirty()) return S_OK;
        if (!Transacted()) return m_context->WriteTree(*m_node, [] {});
        return m_context->WriteTree(*m_node, [&] { m_baseline = DeepCopy(*m_node); });
    }
    HRESULT Revert() override {
        HRESULT hr = Check();
        if (FAILED(hr)) return hr;
        if (!Transacted() || !WantsWrite(m_mode)) return S_OK;
        for (auto& [name, child] : m_node->children) Detach(*child);
        m_node = DeepCopy(m_parent ? *m_counted : *m_baseline);
        if (!m_parent) m_context->MarkClean();
        return S_OK;
    }
    HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** enumerator) override {
        if (enumerator) *enumerator = nullptr;
        if (!enumerator) return STG_E_INVALIDPOINTER;
        HRESULT hr = Check();
        if (FAILED(hr)) return hr;
        try {
            auto items = std::make_shared<std::vector<EnumItem>>();
            items->reserve(m_node->children.size());
            for (const auto& [name, child] : m_node->children) {
                const Node& n = *child;
                items->push_back({n.name, n.storage ? STGTY_STORAGE : STGTY_STREAM, n.storage ? 0 : n.content->size,
                                  n.created, n.modified, n.clsid, n.stateBits});
            }
            *enumerator = new Enumerator(std::move(items));
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        return S_OK;
    }
    HRESULT DestroyElement(const OLECHAR* name) override {
        if (!name) return STG_E_INVALIDPOINTER;
        HRESULT hr = CheckWrite();
        if (FAILED(hr)) return hr;
        const auto it = m_node->children.find(std::u16string_view(name));
        if (it == m_node->children.end()) return STG_E_FILENOTFOUND;
        Detach(*it->second);
        m_node->children.erase(it);
        Touch();
        return S_OK;
    }
    HRESULT RenameElement(const OLECHAR* oldName, const OLECHAR* newName) override {
        if (!oldName || !newName) return STG_E_INVALIDPOINTER;
        HRESULT hr = CheckWrite();
        if (FAILED(hr)) return hr;
        const std::u16string_view to(newName);
        if (!IsValidNewName(to)) return STG_E_INVALIDNAME;
        auto it = m_node->children.find(std::u16string_view(oldName));
        if (it == m_node->children.end()) return STG_E_FILENOTFOUND;
        const auto existing = m_node->children.find(to);
        if (existing != m_node->children.end() && existing != it) return STG_E_ACCESSDENIED;
        if (it->second->openCount > 0) return STG_E_ACCESSDENIED;
        auto node = it->second;
        m_node->children.erase(it);
        node->name = std::u16string(to);
        m_node->children.emplace(node->name, node);
        Touch();
        return S_OK;
    }
    HRESULT SetElementTimes(const OLECHAR* name, const FILETIME* created, const FILETIME*,
                            const FILETIME* modified) override {
        HRESULT hr = CheckWrite();
        if (FAILED(hr)) return hr;
        Node* node = m_node.get();
        if (name) {
            const auto it = m_node->children.find(std::u16string_view(name));
            if (it == m_node->children.end()) return STG_E_FILENOTFOUND;
            node = it->second.get();
        }
        // Streams keep no times in a compound file.
        if (!node->storage) return S_OK;
        if (created) node->created = *created;
        if (modified) node->modified = *modified;
        m_context->Changed();
        return S_OK;
    }
    HRESULT SetClass(REFCLSID clsid) override {
        HRESULT hr = CheckWrite();
        if (FAILED(hr)) return hr;
        m_node->clsid = clsid;
        m_context->Changed();
        return S_OK;
    }
    HRESULT SetStateBits(DWORD bits, DWORD mask) override {
        HRESULT hr = CheckWrite();
        if (FAILED(hr)) return hr;
        m_node->stateBits = (m_node->stateBits & ~mask) | (bits & mask);
        m_context->Changed();
        return S_OK;
    }
    HRESULT Stat(STATSTG* statstg, DWORD statFlag) override {
        if (!statstg) return STG_E_INVALIDPOINTER;
        *statstg = STATSTG{};
        HRESULT hr = Check();
        if (FAILED(hr)) return hr;
        statstg->type = STGTY_STORAGE;
        statstg->ctime = m_node->created;
        statstg->mtime = m_node->modified;
        statstg->grfMode = m_mode;
        statstg->clsid = m_node->clsid;
        statstg->grfStateBits = m_node->stateBits;
        return CopyStatName(statstg, m_parent ? m_node->name : m_context->name(), statFlag);
    }

    const std::shared_ptr<Context>& context() const { return m_context; }

private:
    bool Transacted() const { return (m_mode & STGM_TRANSACTED) != 0; }
    HRESULT Check() const {
        return m_node->detached || m_counted->detached ? STG_E_REVERTED : S_OK;
    }
    HRESULT CheckWrite() const {
        const HRESULT hr = Check();
        if (FAILED(hr)) return hr;
        return WantsWrite(m_mode) ? S_OK : STG_E_ACCESSDENIED;
    }
    void Touch() {
        if (m_parent) m_node->modified = CurrentFileTime();
        m_context->Changed();
    }
    HRESULT CheckChildMode(DWORD mode, bool storage) const {
        const HRESULT hr = Check();
        if (FAILED(hr)) return hr;
        if (!ValidAccess(mode) || (mode & kShareMask) != STGM_SHARE_EXCLUSIVE ||
            (mode & (STGM_DELETEONRELEASE | STGM_CONVERT | STGM_PRIORITY | STGM_SIMPLE)) != 0)
            return STG_E_INVALIDFLAG;
        if (!storage && (mode & STGM_TRANSACTED)) return STG_E_INVALIDFLAG;
        if (WantsWrite(mode) && !WantsWrite(m_mode)) return STG_E_ACCESSDENIED;
        return S_OK;
    }
    HRESULT FindToOpen(const OLECHAR* name, bool storage, std::shared_ptr<Node>& node) const {
        const std::u16string_view key(name);
        if (key.size() > static_cast<std::size_t>(kMaxNameUnits)) return STG_E_INVALIDNAME;
        const auto it = m_node->children.find(key);
        if (it == m_node->children.end() || it->second->storage != storage) return STG_E_FILENOTFOUND;
        if (it->second->openCount > 0) return STG_E_ACCESSDENIED;
        node = it->second;
        return S_OK;
    }
    // A new element of name, replacing an existing one only with STGM_CREATE.
    HRESULT Replace(const OLECHAR* name, DWORD mode, bool storage, std::shared_ptr<Node>& node) {
        if (!WantsWrite(m_mode)) return STG_E_ACCESSDENIED;
        const std::u16string_view key(name);
        if (!IsValidNewName(key)) return STG_E_INVALIDNAME;
        if (storage && Depth() + 1 >= kMaxNesting) return STG_E_DOCFILETOOLARGE;
        const auto it = m_node->children.find(key);
        if (it != m_node->children.end()) {
            if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
            if (it->second->openCount > 0) return STG_E_ACCESSDENIED;
        }
        try {
            auto made = std::make_shared<Node>();
            made->name = std::u16string(key);
            made->storage = storage;
            if (storage) {
                made->created = made->modified = CurrentFileTime();
            } else {
                made->content = std::make_shared<Content>();
                m_context->Track(made->content);
            }
            if (it != m_node->children.end()) {
                Detach(*it->second);
                m_node->children.erase(it);
            }
            m_node->children.emplace(made->name, made);
            node = std::move(made);
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        Touch();
        return S_OK;
    }
    int Depth() const {
        int depth = 0;
        for (const Storage* s = m_parent; s; s = s->m_parent) ++depth;
        return depth;
    }
    HRESULT MakeStream(const std::shared_ptr<Node>& node, DWORD mode, IStream** stream) {
        auto* made = new (std::nothrow) Stream(m_context, this, node, mode & ~STGM_CREATE);
        if (!made) return STG_E_INSUFFICIENTMEMORY;
        *stream = made;
        return S_OK;
    }
    HRESULT MakeStorage(const std::shared_ptr<Node>& node, DWORD mode, IStorage** storage) {
        try {
            *storage = new Storage(m_context, this, node, mode & ~STGM_CREATE);
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        return S_OK;
    }
    static bool Excluded(SNB names, const std::u16string& name) {
        for (SNB p = names; p && *p; ++p)
            if (CompareNames(*p, name) == 0) return true;
        return false;
    }
    static HRESULT CopyNode(const Node& from, IStorage* target, bool skipStorages, bool skipStreams, SNB exclude) {
        HRESULT hr = target->SetClass(from.clsid);
        if (SUCCEEDED(hr)) hr = target->SetStateBits(from.stateBits, 0xFFFFFFFFu);
        if (FAILED(hr)) return hr;
        std::vector<std::shared_ptr<Node>> children;
        for (const auto& [name, child] : from.children) children.push_back(child);
        constexpr DWORD kMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
        for (const auto& child : children) {
            if (Excluded(exclude, child->name)) continue;
            if (child->storage) {
                if (skipStorages) continue;
                IStorage* sub = nullptr;
                // Storages merge into one of the same name; anything else is replaced.
                hr = target->CreateStorage(child->name.c_str(), kMode, 0, 0, &sub);
                if (hr == STG_E_FILEALREADYEXISTS) hr = target->OpenStorage(child->name.c_str(), nullptr, kMode, nullptr, 0, &sub);
                if (FAILED(hr)) hr = target->CreateStorage(child->name.c_str(), kMode | STGM_CREATE, 0, 0, &sub);
                if (FAILED(hr)) return hr;
                hr = CopyNode(*child, sub, false, false, nullptr);
                if (SUCCEEDED(hr)) hr = sub->Commit(STGC_DEFAULT);
                sub->Release();
            } else {
                if (skipStreams) continue;
                IStream* out = nullptr;
                hr = target->CreateStream(child->name.c_str(), kMode | STGM_CREATE, 0, 0, &out);
                if (FAILED(hr)) return hr;
                std::vector<BYTE> piece(std::size_t{1} << 16);
                Content& c = *child->content;
                for (ULONGLONG done = 0; done < c.size && SUCCEEDED(hr);) {
                    const auto n = static_cast<ULONG>(std::min<ULONGLONG>(piece.size(), c.size - done));
                    hr = c.Read(done, piece.data(), n, nullptr);
                    ULONG w = 0;
                    if (SUCCEEDED(hr)) hr = out->Write(piece.data(), n, &w);
                    done += n;
                }
                out->Release();
            }
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }

    std::shared_ptr<Context> m_context;
    Storage* m_parent;
    std::shared_ptr<Node> m_counted;
    std::shared_ptr<Node> m_node;
    std::shared_ptr<Node> m_baseline;  // a transacted root: the tree as committed
    DWORD m_mode;
};

Stream::Stream(std::shared_ptr<Context> context, Storage* parent, std::shared_ptr<Node> node, DWORD mode)
    : m_context(std::move(context)), m_parent(parent), m_node(std::move(node)), m_mode(mode) {
    m_parent->AddRef();
    ++m_node->openCount;
}

Stream::~Stream() {
    --m_node->openCount;
    m_node.reset();
    m_parent->Release();
}

HRESULT Stream::Clone(IStream** clone) {
    if (!clone) return STG_E_INVALIDPOINTER;
    *clone = nullptr;
    if (m_node->detached) return STG_E_REVERTED;
    auto* copy = new (std::nothrow) Stream(m_context, m_parent, m_node, m_mode);
    if (!copy) return STG_E_INSUFFICIENTMEMORY;
    copy->m_position = m_position;
    *clone = copy;
    return S_OK;
}

HRESULT CheckRootMode(DWORD mode) {
    if (!ValidAccess(mode)) return STG_E_INVALIDFLAG;
    const DWORD share = mode & kShareMask;
    if (share != 0 && share != STGM_SHARE_EXCLUSIVE && share != STGM_SHARE_DENY_WRITE &&
        share != STGM_SHARE_DENY_READ && share != STGM_SHARE_DENY_NONE)
        return STG_E_INVALIDFLAG;
    return S_OK;
}

}  // namespace

HRESULT OpenRootStorage(ILockBytes* bytes, const RootOptions& options, DWORD mode, IStorage** storage) {
    if (storage) *storage = nullptr;
    if (!bytes || !storage) return STG_E_INVALIDPOINTER;
    HRESULT hr = CheckRootMode(mode);
    if (FAILED(hr)) return hr;
    if (mode & (STGM_CREATE | STGM_CONVERT)) return STG_E_INVALIDFLAG;
    try {
        std::shared_ptr<Image> image;
        std::shared_ptr<Node> root;
        std::vector<std::shared_ptr<Content>> contents;
        hr = Image::Open(bytes, image, root, &contents);
        if (FAILED(hr)) return hr;
        auto context = std::make_shared<Context>(bytes, options, std::move(image));
        for (const auto& c : contents) context->Track(c);
        *storage = new Storage(std::move(context), nullptr, std::move(root), mode);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

HRESULT CreateRootStorage(ILockBytes* bytes, const RootOptions& options, DWORD mode, ULONG sectorSize,
                          IStorage** storage) {
    if (storage) *storage = nullptr;
    if (!bytes || !storage) return STG_E_INVALIDPOINTER;
    HRESULT hr = CheckRootMode(mode);
    if (FAILED(hr)) return hr;
    if (!WantsWrite(mode) || (mode & STGM_CONVERT)) return STG_E_INVALIDFLAG;
    try {
        Node empty;
        empty.storage = true;
        empty.name = u"Root Entry";
        std::vector<Placement> placements;
        hr = WriteImage(empty, sectorSize, bytes, placements);
        if (SUCCEEDED(hr)) hr = bytes->Flush();
        if (FAILED(hr)) return hr;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return OpenRootStorage(bytes, options, mode & ~STGM_CREATE, storage);
}

}  // namespace qmdl::cfb
