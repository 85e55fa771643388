/*
 * Serves storage objects from a shared node tree and opens or creates the root above them. Calls
 * that create or open an element check its mode, find or insert its node under m_node, and wrap
 * that node in a Stream or a nested Storage, which keeps a reference on this object. Nodes count
 * the objects open on them, so a busy element can't be opened again, renamed or replaced. Changes
 * mark the shared Context dirty; a nested Storage never writes to the bytes itself but leaves that
 * to the root, in Commit or, for a direct root, also in its destructor.
 */
#include "platform/cfb/compound_file_storage.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "platform/cfb/com_object.h"
#include "platform/cfb/compound_file.h"
#include "platform/cfb/compound_file_context.h"
#include "platform/cfb/compound_file_enumerator.h"
#include "platform/cfb/compound_file_stream.h"

namespace qmdl::cfb {

namespace {

// One open storage. Calls read and change the tree under m_node, while m_counted is the node whose
// openCount keeps the element busy. In a direct or read-only storage both point to one node, so a
// change is in the parent's tree at once; in a writable transacted one, m_node is a private copy
// until Commit. A null m_parent marks the root.
class Storage final : public ComObject<IStorage, IID_IStorage> {
public:
    // node: what this object shows; counted: the node of the parent's tree
    // that it holds open (the same node unless transacted).
    Storage(std::shared_ptr<Context> context, Storage* parent, std::shared_ptr<Node> counted, DWORD mode)
        : m_context(std::move(context)), m_parent(parent), m_counted(std::move(counted)), m_mode(mode) {
        // This reference keeps the whole chain of ancestors alive, so a root is destroyed only
        // after the objects opened below it have gone.
        if (m_parent) m_parent->AddRef();
        // The count goes on the parent's node even when a private copy is shown, since FindToOpen
        // and Replace look for busy elements in the parent's tree.
        ++m_counted->openCount;
        // A read-only view never changes, so it needs no private copy.
        if (Transacted() && WantsWrite(m_mode)) {
            m_node = DeepCopy(*m_counted);
            // Only the root needs a baseline to revert to: a nested storage goes back to
            // m_counted, which its own commits keep up to date.
            if (!m_parent) m_baseline = DeepCopy(*m_counted);
        } else {
            m_node = m_counted;
        }
    }
    virtual ~Storage() {
        // A direct root has no later chance to save, so pending changes go out here. A transacted
        // one drops what was not committed, and a nested storage leaves the writing to its root.
        if (!m_parent && !Transacted() && WantsWrite(m_mode) && m_context->Dirty())
            m_context->WriteTree(*m_node, [] {});  // nothing can report a failure here
        // The count drops while m_counted still holds the node. The parent is released last,
        // because that may destroy it and, for a direct root, write the tree.
        --m_counted->openCount;
        m_node.reset();
        m_baseline.reset();
        m_counted.reset();
        if (m_parent) m_parent->Release();
    }

    // Clears the out pointer first, so that a failure leaves null there, then has Replace insert a
    // new empty node and opens a Stream on it. The other calls that hand out an object also clear
    // their pointer before any check.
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
        // An existing element is opened as it is; a request to replace it has to go through
        // CreateStream.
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
        // A list without names is the same as no list; one that holds names is refused.
        if (exclude && *exclude) return STG_E_INVALIDFUNCTION;
        std::shared_ptr<Node> node;
        hr = FindToOpen(name, true, node);
        if (FAILED(hr)) return hr;
        return MakeStorage(node, mode, storage);
    }
    // The exclusions hold for direct children only. With A in excludeNames the child A is skipped,
    // but an A inside child B is copied, since CopyNode recurses without them.
    HRESULT CopyTo(DWORD excludeCount, const IID* excludeIids, SNB excludeNames, IStorage* target) override {
        if (!target || (excludeCount && !excludeIids)) return STG_E_INVALIDPOINTER;
        HRESULT hr = Check();
        if (FAILED(hr)) return hr;
        // A copy into this storage or one below it would never end.
        void* raw = nullptr;
        // Looks for this object among the target and its ancestors. A target of another class
        // makes the cast give null, so the loop doesn't run and the copy goes ahead.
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
    // Passes changes one level up. A nested transacted storage puts them in its parent's tree in
    // memory, where they still wait for the outer commits; the root writes to the bytes, and only
    // when the context is dirty.
    HRESULT Commit(DWORD) override {
        HRESULT hr = Check();
        if (FAILED(hr)) return hr;
        if (!WantsWrite(m_mode)) return S_OK;
        if (m_parent) {
            if (!Transacted()) return S_OK;  // the parent has the changes already
            // The parent gets a copy of its own, so edits made to m_node after this commit stay
            // private until the next one.
            auto copy = DeepCopy(*m_node);
            // The parent's old children are about to leave its tree, so they are detached while
            // the map still reaches them.
            for (auto& [name, child] : m_counted->children) Detach(*child);
            // The node m_counted stays, with its name and openCount, because this object and the
            // parent's map both refer to it; only what it holds is replaced.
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
        // The callback takes a new baseline, so that a later Revert returns to this commit and not
        // to the tree as it was opened.
        return m_context->WriteTree(*m_node, [&] { m_baseline = DeepCopy(*m_node); });
    }
    HRESULT Revert() override {
        HRESULT hr = Check();
        if (FAILED(hr)) return hr;
        if (!Transacted() || !WantsWrite(m_mode)) return S_OK;
        // Objects may still be open on the nodes being discarded. Once a node is marked detached,
        // Check and the streams answer STG_E_REVERTED for it.
        for (auto& [name, child] : m_node->children) Detach(*child);
        // A nested storage returns to what the parent's tree holds now, including its own earlier
        // commits. The root returns to its last commit, or to the tree as opened if there was
        // none.
        m_node = DeepCopy(m_parent ? *m_counted : *m_baseline);
        // Only the root clears the dirty state: after a nested Revert, changes elsewhere in the
        // tree may still have to be written.
        if (!m_parent) m_context->MarkClean();
        return S_OK;
    }
    // Copies the elements' data into a snapshot for the enumerator, so that later creates, renames
    // or removals in this storage don't alter a listing in progress.
    HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** enumerator) override {
        if (enumerator) *enumerator = nullptr;
        if (!enumerator) return STG_E_INVALIDPOINTER;
        HRESULT hr = Check();
        if (FAILED(hr)) return hr;
        try {
            auto items = std::make_shared<EnumSnapshot>();
            items->items.reserve(m_node->children.size());
            for (const auto& [name, child] : m_node->children) {
                const Node& n = *child;
                // The offset is taken before the name is appended. Names Ab and Xyz, in that
                // order, are kept as AbXyz with offsets 0 and 2 and lengths 2 and 3.
                items->items.push_back({items->names.size(), n.name.size(), n.storage ? STGTY_STORAGE : STGTY_STREAM,
                                        n.storage ? 0 : n.content->size, n.created, n.modified, n.clsid, n.stateBits});
                items->names += n.name;
            }
            *enumerator = new Enumerator(std::move(items));
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        return S_OK;
    }
    // Unlike a rename, this doesn't need the element to be closed. Objects open on it hold their
    // own reference to the node, which therefore outlives its removal from the map.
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
        // The new name may find the very element being renamed, when the map holds both names
        // equal; only a different element stands in the way.
        if (existing != m_node->children.end() && existing != it) return STG_E_ACCESSDENIED;
        if (it->second->openCount > 0) return STG_E_ACCESSDENIED;
        // This reference keeps the node alive while it is out of the map. The entry is removed and
        // inserted again because a map key can't be altered in place.
        auto node = it->second;
        m_node->children.erase(it);
        node->name = std::u16string(to);
        m_node->children.emplace(node->name, node);
        Touch();
        return S_OK;
    }
    // A null name means this storage itself. A null time leaves the stored one as it is, and the
    // access time is ignored.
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
        // Only bits set in mask change. State 0x0F with bits 0x30 and mask 0x33 keeps 0x0C, takes
        // 0x30 and gives 0x3C.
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
        // The root answers the name held by its context, since its node carries the name of the
        // root entry, as set in CreateRootStorage.
        return CopyStatName(statstg, m_parent ? m_node->name : m_context->name(), statFlag);
    }

    const std::shared_ptr<Context>& context() const { return m_context; }

private:
    bool Transacted() const { return (m_mode & STGM_TRANSACTED) != 0; }
    // Both nodes matter to a transacted storage: when the parent drops the element it is m_counted
    // that gets detached, not the private copy in m_node.
    HRESULT Check() const {
        return m_node->detached || m_counted->detached ? STG_E_REVERTED : S_OK;
    }
    HRESULT CheckWrite() const {
        const HRESULT hr = Check();
        if (FAILED(hr)) return hr;
        return WantsWrite(m_mode) ? S_OK : STG_E_ACCESSDENIED;
    }
    // Used when the list of children changes. The root node's modified time is left alone here.
    void Touch() {
        if (m_parent) m_node->modified = CurrentFileTime();
        m_context->Changed();
    }
    // Children must ask for exclusive sharing, in line with the single opener that FindToOpen
    // allows. Only storages can be transacted, and a child can't ask to write when this storage is
    // read-only.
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
        // An element of the other kind counts as missing: OpenStorage with the name of a stream
        // answers STG_E_FILENOTFOUND.
        if (it == m_node->children.end() || it->second->storage != storage) return STG_E_FILENOTFOUND;
        if (it->second->openCount > 0) return STG_E_ACCESSDENIED;
        node = it->second;
        return S_OK;
    }
    // A new element of name, replacing an existing one only with STGM_CREATE.
    HRESULT Replace(const OLECHAR* name, DWORD mode, bool storage, std::shared_ptr<Node>& node) {
        // All refusals come before the tree is touched, so a refused call leaves an existing
        // element as it was.
        if (!WantsWrite(m_mode)) return STG_E_ACCESSDENIED;
        const std::u16string_view key(name);
        if (!IsValidNewName(key)) return STG_E_INVALIDNAME;
        // The root has depth 0. If the limit were 4, storages at depths 1 to 3 could be made and
        // one at depth 4 would be refused. Streams add no level, so they are not tested.
        if (storage && Depth() + 1 >= kMaxNesting) return STG_E_DOCFILETOOLARGE;
        const auto it = m_node->children.find(key);
        if (it != m_node->children.end()) {
            if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
            if (it->second->openCount > 0) return STG_E_ACCESSDENIED;
        }
        try {
            // The new node is built before the old one is removed, so running out of memory while
            // making it leaves the old element in place.
            auto made = std::make_shared<Node>();
            made->name = std::u16string(key);
            made->storage = storage;
            if (storage) {
                made->created = made->modified = CurrentFileTime();
            } else {
                made->content = std::make_shared<Content>();
                // New contents are registered with the context, as OpenRootStorage does with those
                // found in the file and Stream::Writable with private copies.
                m_context->Track(made->content);
            }
            if (it != m_node->children.end()) {
                // The old element may be of either kind, so a new storage can take the place of a
                // stream.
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
        // STGM_CREATE has done its work by now; it is removed so that Stat doesn't report it as
        // part of the object's mode.
        auto* made = new (std::nothrow) Stream(m_context, this, node, mode & ~STGM_CREATE);
        if (!made) return STG_E_INSUFFICIENTMEMORY;
        *stream = made;
        return S_OK;
    }
    HRESULT MakeStorage(const std::shared_ptr<Node>& node, DWORD mode, IStorage** storage) {
        // The constructor may copy a whole tree and throw while doing so, which a nothrow new
        // would not catch.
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
    // Reaches the target through IStorage alone, so it may be any implementation. Children are
    // copied depth first, and the first failure ends the copy with the earlier elements left in
    // the target.
    static HRESULT CopyNode(const Node& from, IStorage* target, bool skipStorages, bool skipStreams, SNB exclude) {
        HRESULT hr = target->SetClass(from.clsid);
        // The full mask replaces the target's state bits instead of merging into them.
        if (SUCCEEDED(hr)) hr = target->SetStateBits(from.stateBits, 0xFFFFFFFFu);
        if (FAILED(hr)) return hr;
        std::vector<std::shared_ptr<Node>> children;
        // The list holds its own references, so the loop and its nodes stay valid even if writing
        // to the target changes the tree they came from.
        for (const auto& [name, child] : from.children) children.push_back(child);
        constexpr DWORD kMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
        for (const auto& child : children) {
            if (Excluded(exclude, child->name)) continue;
            if (child->storage) {
                if (skipStorages) continue;
                IStorage* sub = nullptr;
                // Storages merge into one of the same name; anything else is replaced.
                hr = target->CreateStorage(child->name.c_str(), kMode, 0, 0, &sub);
                // Say the target is a Storage with a stream named as this child. The first create
                // answers STG_E_FILEALREADYEXISTS, the open STG_E_FILENOTFOUND because the kind
                // differs, and the create below, with STGM_CREATE, replaces the stream.
                if (hr == STG_E_FILEALREADYEXISTS) hr = target->OpenStorage(child->name.c_str(), nullptr, kMode, nullptr, 0, &sub);
                if (FAILED(hr)) hr = target->CreateStorage(child->name.c_str(), kMode | STGM_CREATE, 0, 0, &sub);
                if (FAILED(hr)) return hr;
                hr = CopyNode(*child, sub, false, false, nullptr);
                // A Storage opened with kMode is direct and answers at once; another
                // implementation may hold its changes until this call.
                if (SUCCEEDED(hr)) hr = sub->Commit(STGC_DEFAULT);
                sub->Release();
            } else {
                if (skipStreams) continue;
                IStream* out = nullptr;
                hr = target->CreateStream(child->name.c_str(), kMode | STGM_CREATE, 0, 0, &out);
                if (FAILED(hr)) return hr;
                std::vector<BYTE> piece(std::size_t{1} << 16);
                Content& c = *child->content;
                // Copies at most 64 KiB at a time, so a large stream is never held whole. A size
                // of 150000 goes as 65536, 65536 and 18928 bytes.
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
    // Null for the root; otherwise a counted reference, taken in the constructor and given back in
    // the destructor.
    Storage* m_parent;
    std::shared_ptr<Node> m_counted;
    std::shared_ptr<Node> m_node;
    std::shared_ptr<Node> m_baseline;  // a transacted root: the tree as committed
    DWORD m_mode;
};

// A share value of 0 is accepted for a root, while CheckChildMode insists on STGM_SHARE_EXCLUSIVE.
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
    // The bytes must already hold an image. CreateRootStorage removes STGM_CREATE from the mode
    // before it comes here.
    if (mode & (STGM_CREATE | STGM_CONVERT)) return STG_E_INVALIDFLAG;
    try {
        std::shared_ptr<Image> image;
        std::shared_ptr<Node> root;
        // Only a commit in place needs to know every content that reads from
        // the old bytes, and a read-only root never commits.
        std::vector<std::shared_ptr<Content>> contents;
        hr = Image::Open(bytes, image, root, WantsWrite(mode) ? &contents : nullptr);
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
    // Tested before anything is written, so a refused mode leaves the bytes untouched.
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
    // The new image is read back like any existing one, so that both kinds of root start from the
    // same state.
    return OpenRootStorage(bytes, options, mode & ~STGM_CREATE, storage);
}

}  // namespace qmdl::cfb
