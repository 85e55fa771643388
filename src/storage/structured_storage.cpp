/*
 * Reads and writes the nodes of an OLE compound document. An attach opens a stream in the current
 * storage and stacks a CArchive on it, with a compressed file between the two for a compressed
 * node; releaseStream takes that stack down from the top, so that buffered bytes reach the stream
 * before it closes. One stream and one child storage are attached at a time, and attaching another
 * releases the one before. The root is opened transacted, so changes reach the file only when the
 * root is committed. A root handed in by the caller is borrowed and never released here.
 */
#include "storage/structured_storage.h"

#include <exception>
#include <set>
#include <utility>
#include <vector>

#include "foundation/read_context.h"
#include "framework/ole_stream_file.h"
#include "framework/string_array.h"
#include "platform/cfb/com_ref.h"
#include "platform/cfb/storage_entry_points.h"
#include "storage/compression/compressed_file.h"
#include "storage/native_path.h"

namespace qmdl {

// Gives the class its MFC run-time type information, with suFileStorage as the base.
IMPLEMENT_DYNAMIC(suStructuredStorage, suFileStorage)

namespace {

// Compound files require exclusive sharing for elements opened inside a storage. An element that
// is still open therefore cannot be opened a second time, which is why the methods below release
// before they probe or attach.
constexpr DWORD kReadExclusive = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kWriteExclusive = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// STGM_CREATE replaces a stream that already has the name, so the form being written need not be
// destroyed first.
constexpr DWORD kCreateExclusive = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// Sweeps fetch elements in batches of this size; version nodes in batches of 64.
constexpr ULONG kSweepBatch = 512;
// iLoadVersionNode reads a single batch, so this is also the number of root elements among which
// it looks for the version.
constexpr ULONG kVersionBatch = 64;
// The encrypting release and the decrypting attach walk streams in pieces.
constexpr UINT kCipherPiece = 16384;

// Runs the steps of a release one after another; the first failure is
// thrown again once every step has run, so that a failing flush never leaves
// a file open.
class ReleaseSteps {
public:
    // Catches whatever the step throws, so the caller's next line runs in any case. State that
    // must be reset even after a failure can simply follow the call.
    template <class F>
    void run(F&& step) {
        try {
            step();
        } catch (...) {
            // Later failures are dropped: they are often only consequences of the first.
            if (!m_failure) m_failure = std::current_exception();
        }
    }
    // Has to be the last call of a release; without it a caught failure would vanish unreported.
    void finish() {
        if (m_failure) std::rethrow_exception(m_failure);
    }

private:
    std::exception_ptr m_failure;
};

// Element names in enumeration order, in batches of batch; only the first
// batch when firstBatchOnly.
bool ElementNames(IStorage* storage, ULONG batch, bool firstBatchOnly, std::vector<CString>& names) {
    // On failure the answer is false, though names may already hold the batches read before it.
    if (!storage) return false;
    ComRef<IEnumSTATSTG> elements;
    if (FAILED(storage->EnumElements(0, nullptr, 0, elements.out()))) return false;
    std::vector<STATSTG> fetched(batch);
    for (;;) {
        ULONG count = 0;
        const HRESULT hr = elements->Next(batch, fetched.data(), &count);
        // A failed Next may leave count without meaning, so no element is taken from that batch.
        if (FAILED(hr)) count = 0;
        for (ULONG k = 0; k < count && k < batch; ++k) {
            if (fetched[k].pwcsName) names.emplace_back(fetched[k].pwcsName);
            // The enumerator allocates each name with the COM allocator and leaves it to the
            // caller, so it is freed once copied.
            CoTaskMemFree(fetched[k].pwcsName);
            fetched[k].pwcsName = nullptr;
        }
        // A batch that is not full is the last. With 600 elements and a batch of 512, the first
        // round takes 512 and the second 88, which ends the loop; with exactly 512 a second round
        // fetches 0 and ends it.
        if (FAILED(hr) || count < batch || firstBatchOnly) return SUCCEEDED(hr);
    }
}

// Lower-cases ASCII letters only, as the sweeps compare names.
CString AsciiLower(const CString& text) {
    CString lower = text;
    for (auto& ch : lower.str())
        if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch - u'A' + u'a');
    return lower;
}

// Case-sensitive; the sweeps pass both texts through AsciiLower first, while the version methods
// compare names as they stand.
bool BeginsWith(const CString& name, const CString& text) { return name.Find(text) == 0; }

// "config-2-tess" -> "config-2": the text to the first '-', the '-', and the
// text after it up to the next '-'.
CString ConfigKey(const CString& lowerName) {
    // In "config-2-tess" the dashes are at 6 and 8, so Left(8) gives "config-2". With fewer than
    // two dashes the whole name is the key: "config0-matelist" stays as it is.
    const int first = lowerName.Find(u'-');
    if (first < 0) return lowerName;
    const int second = lowerName.Find(u'-', first + 1);
    return second < 0 ? lowerName : lowerName.Left(second);
}

// Expects a name already lower-cased. The test is on the bare prefix, so "config0-matelist" counts
// as well as "config-0".
bool IsConfigElement(const CString& lowerName) { return BeginsWith(lowerName, CString(u"config")); }

// opened means that the stream exists but did not yield 4 bytes. isNodeCompressed needs the
// difference: a compressed node that short cannot be read, while a plain one may have any length.
enum class Probe { absent, opened, headRead };

// Whether name opens as a stream of storage, and whether its first 4 bytes
// can be read.
Probe ProbeStream(IStorage* storage, const CString& name) {
    ComRef<IStream> stream;
    // Every failure counts as absent, also that of a storage element with this name or of a stream
    // still held open exclusively. The stream opened here is released on return, so a following
    // attach can open it.
    if (FAILED(storage->OpenStream(name, nullptr, kReadExclusive, 0, stream.out()))) return Probe::absent;
    BYTE head[4];
    ULONG got = 0;
    const HRESULT hr = stream->Read(head, sizeof head, &got);
    return SUCCEEDED(hr) && got == sizeof head ? Probe::headRead : Probe::opened;
}

}  // namespace

suStructuredStorage::suStructuredStorage(const CString& path, int isStoring, CDocument* document, IStorage* storage,
                                         int a, int b)
    : suStructuredStorage(path, NativePath(path), isStoring, document, storage, a, b) {}

// With a storage given, or an empty path, nothing is opened. m_storageAllocated is set only for a
// root opened here, and tells the destructor to release it.
suStructuredStorage::suStructuredStorage(const CString& path, const NativePath& nativePath, int isStoring,
                                         CDocument* document, IStorage* storage, int, int)
    : suFileStorage(path, document), m_pRootStorage(storage) {
    initFields();
    if (storage || path.IsEmpty()) return;
    const char16_t* native = nativePath.c_str();
    // S_FALSE means that the file exists but is no compound file; the object then stays without a
    // root. A missing file gives an error code instead and goes on, so that it can be created
    // below.
    if (StgIsStorageFile(native) == S_FALSE) return;
    IStorage* root = nullptr;
    HRESULT hr;
    if (!isStoring) {
        // The first try asks for no snapshot copy of the file, which spares the copying; where
        // that mode is refused, the plain transacted open is tried.
        hr = StgOpenStorage(native, nullptr, STGM_READ | STGM_TRANSACTED | STGM_NOSNAPSHOT, nullptr, 0, &root);
        if (FAILED(hr)) hr = StgOpenStorage(native, nullptr, STGM_READ | STGM_TRANSACTED, nullptr, 0, &root);
    } else {
        // Transacted: what is written stays pending until Commit on the root, and releasing the
        // root without it discards the changes.
        hr = StgOpenStorage(native, nullptr, STGM_READWRITE | STGM_TRANSACTED, nullptr, 0, &root);
        // A new document is created at its path, never over a file that
        // appeared meanwhile.
        if (hr == STG_E_FILENOTFOUND)
            hr = StgCreateDocfile(native, STGM_READWRITE | STGM_TRANSACTED | STGM_FAILIFTHERE, 0, &root);
    }
    // Thrown out of the constructor, so no object is left whose path should have opened but has no
    // root.
    if (FAILED(hr)) AfxThrowOleException(hr);
    m_pRootStorage = root;
    m_storageAllocated = 1;
}

// Borrows the storage: the destructor does not release it, so it must outlive this object. The
// name comes from the document, if there is one.
suStructuredStorage::suStructuredStorage(IStorage* storage, CDocument* document)
    : suFileStorage(CString(), document), m_pRootStorage(storage) {
    initFields();
    if (document) m_storageName = document->GetPathName();
}

// Both stream files are made once and reused by every attach, so the other methods use them
// without a null test. An archive holds a plain pointer to one of them and has to go before that
// file is closed.
void suStructuredStorage::initFields() {
    m_pMemoryStreamFile = std::make_unique<COleStreamFile>();
    m_pStreamFile = std::make_unique<COleStreamFile>();
}

// Each step has its own catch, since a destructor must not throw and a failing step must not keep
// the later ones from running. The stream goes before the child storage and the child before the
// root, because each lives inside the next.
suStructuredStorage::~suStructuredStorage() {
    m_pException.reset();
    if (suFileStorage* embedded = std::exchange(m_pEmbeddedStorage, nullptr)) {
        try {
            // When the embedded storage has this object's root as its child, the link is only cut;
            // releasing it there would take away a reference that is not the embedded storage's to
            // give up.
            if (embedded->getChildStorage() == m_pRootStorage) embedded->setChildStorage(nullptr);
            if (embedded->getChildStorage()) embedded->releaseChildStorage();
        } catch (...) {
        }
        delete embedded;
    }
    try {
        releaseStream();
    } catch (...) {
    }
    try {
        releaseChildStorage();
    } catch (...) {
    }
    // Only references obtained here are given back; a borrowed root is just forgotten.
    if (m_storageAllocated) {
        if (m_pRootStorage) m_pRootStorage->Release();
        if (m_pTopStorage) m_pTopStorage->Release();
    }
    m_pRootStorage = m_pTopStorage = nullptr;
}

// For reading, the caller's compression is ignored and the stored form is looked up: a "Tables"
// kept as "Tables__ZLB" is found by its plain name and decoded. For writing, the caller's choice
// decides the form. Answers 1 when attached and 0 for a missing node; some failures throw.
int suStructuredStorage::attachToNode(int isStoring, const CString& name, int isStream,
                                      suStorageCompression_e compression) {
    if (!isStream) return iAttachToStorage(isStoring, name);
    m_currentNodeName = name;
    if (!isStoring) {
        // This lookup also releases the attached stream, so both branches leave nothing attached.
        compression = isNodeCompressed(name);
    } else {
        // What is attached goes before the new node's compression is noted,
        // so that it is released the way it was attached.
        releaseStream();
    }
    if (compression == suCompressionZLB) setNodeZLBCompressed();
    else if (compression == suCompressionZip) setNodeZipCompressed();
    if (compression == suCompressionNodeMissing) return 0;
    // Missing (-1) has already returned, so only suCompressionNone (0) takes the uncompressed way.
    if (compression < 1) return attachToStream(isStoring, name);
    return iAttachToCompressedStream(isStoring, name, compression);
}

// The name is looked up in the root, not in the child attached before, so attaching "B" after "A"
// gives the root's "B" and not one inside "A". The former child is released first and stays
// released when the new one cannot be opened.
int suStructuredStorage::iAttachToStorage(int isStoring, const CString& name) {
    releaseChildStorage();
    if (!m_pRootStorage) return 0;
    IStorage* child = nullptr;
    HRESULT hr;
    if (!isStoring) {
        hr = m_pRootStorage->OpenStorage(name, nullptr, kReadExclusive, nullptr, 0, &child);
        // A missing child storage is no error: documents go without some.
        if (hr == STG_E_FILENOTFOUND) return 0;
    } else {
        // Opens before it creates, without STGM_CREATE, so that an existing child keeps its
        // contents.
        hr = m_pRootStorage->OpenStorage(name, nullptr, kWriteExclusive, nullptr, 0, &child);
        if (hr == STG_E_FILENOTFOUND) hr = m_pRootStorage->CreateStorage(name, kWriteExclusive, 0, 0, &child);
    }
    if (FAILED(hr)) AfxThrowOleException(hr);
    m_pChildStorage = child;
    return 1;
}

// Attaches the stream of exactly this name, with no suffix. The archive is loading or storing
// according to isStoring.
int suStructuredStorage::attachToStream(int isStoring, const CString& name) {
    releaseStream();
    m_currentStreamName = name;
    IStorage* storage = currentStorage();
    if (!storage) return 0;
    if (!isStoring) {
        if (!m_pStreamFile->OpenStream(storage, name, kReadExclusive)) return 0;
    } else {
        // One name must have one form. If "Tables__ZLB" stayed beside a newly written "Tables",
        // isNodeCompressed would find the old one first and readers would get stale data.
        removeOtherForms(storage, name, name);
        if (!m_pStreamFile->CreateStream(storage, name, kCreateExclusive)) return 0;
    }
    try {
        // With bNoFlushOnDelete, destroying the archive writes nothing; buffered bytes are stored
        // only by the explicit Close in releaseStream.
        const UINT mode = (isStoring ? CArchive::store : CArchive::load) | CArchive::bNoFlushOnDelete;
        m_pArchive = std::make_unique<CArchive>(m_pStreamFile.get(), mode, kStorageArchiveBuffer);
        m_pArchive->m_pDocument = modelContext();
        m_pArchive->m_readContext = std::make_shared<moReadContext>();
    } catch (...) {
        // Abort closes the stream file without throwing, so the original exception goes on and the
        // file can be reused.
        m_pStreamFile->Abort();
        throw;
    }
    m_streamReleased = 0;
    return 1;
}

// For reading, a stream that is not there throws badSchema, while other open failures answer 0.
int suStructuredStorage::iAttachToCompressedStream(int isStoring, const CString& name,
                                                   suStorageCompression_e compression) {
    releaseStream();
    // These fields are set only after the release above, which reads m_nodeCompression and
    // m_storing to take down the former attach, and before iGetStreamName, which takes the suffix
    // from m_streamCompression.
    m_streamCompression = compression;
    m_nodeCompression = compression;
    m_storing = isStoring ? 1 : 0;
    m_currentStreamName = name;
    IStorage* storage = currentStorage();
    if (!storage) return 0;
    // For "Tables" with suCompressionZLB this is "Tables__ZLB"; m_currentStreamName keeps the
    // plain name.
    const CString stored = iGetStreamName(name);
    if (!isStoring) {
        CFileException error;
        if (!m_pStreamFile->OpenStream(storage, stored, kReadExclusive, &error)) {
            if (error.m_cause == CFileException::fileNotFound)
                AfxThrowArchiveException(CArchiveException::badSchema);
            return 0;
        }
    } else {
        // Only the block format has a writer.
        if (compression != suCompressionZLB) return 0;
        // Destroys the plain and "__Zip" forms; the "__ZLB" one is spared here, as CreateStream
        // replaces it.
        removeOtherForms(storage, name, stored);
        if (!m_pStreamFile->CreateStream(storage, stored, kCreateExclusive)) return 0;
    }
    // The compressed file stands between the node's stream and the archive:
    // it decodes ahead of the reader, or encodes what the writer gives it.
    try {
        m_pCompressedFile = std::make_unique<suCompressedFile_c>(m_pStreamFile.get(), m_storing,
                                                                 isStoring ? compression : getNodeCompressionFlag());
        const UINT mode = (isStoring ? CArchive::store : CArchive::load) | CArchive::bNoFlushOnDelete;
        m_pArchive = std::make_unique<CArchive>(m_pCompressedFile.get(), mode, kStorageArchiveBuffer);
        m_pArchive->m_pDocument = modelContext();
        m_pArchive->m_readContext = std::make_shared<moReadContext>();
    } catch (...) {
        // From the top down: the archive points to the compressed file, and that to the stream
        // file.
        m_pArchive.reset();
        m_pCompressedFile.reset();  // ends the work and closes the stream file
        m_pStreamFile->Abort();
        m_nodeCompression = suCompressionNone;
        throw;
    }
    m_streamReleased = 0;
    return 1;
}

// The suffix follows m_streamCompression, not an argument, so the caller sets that field first.
// Missing and none leave the name bare, 2 and 3 both give "__Zip", and 4 gives "__ZLB".
CString suStructuredStorage::iGetStreamName(const CString& name) const {
    if (m_streamCompression < 1) return name;
    CString stored = name + u"__";
    if (m_streamCompression == suCompressionZLB) stored += u"ZLB";
    else if (m_streamCompression == suCompressionZip || m_streamCompression == suCompressionDefault) stored += u"Zip";
    return stored;
}

// Only streams are removed: a storage element of the same name does not open as a stream and is
// passed over. Call it with no stream attached, because one that is still open would look absent.
void suStructuredStorage::removeOtherForms(IStorage* storage, const CString& name, const CString& keep) {
    for (const CString& form : {name, name + kZLBSuffix, name + kZipSuffix}) {
        if (form == keep || ProbeStream(storage, form) == Probe::absent) continue;
        storage->DestroyElement(form);
    }
}

// Answers 1 when it took the compressed branch or had an archive to close, else 0; a second call
// in a row finds nothing and answers 0. Failures of the closing steps are thrown only after the
// fields are reset, so the object can be attached again even then.
int suStructuredStorage::releaseStream() {
    ReleaseSteps steps;
    int answer = 0;
    if (m_nodeCompression != suCompressionNone || m_pCompressedFile) {
        // A compressed attach, or nothing attached since construction. A
        // written archive hands its last bytes to the compressed file, which
        // finishes the stream and closes the node's stream file.
        if (m_pArchive && m_storing) steps.run([&] { m_pArchive->Close(); });
        // The archive goes first, since it refers to the compressed file closed next.
        m_pArchive.reset();
        if (m_pCompressedFile) steps.run([&] { m_pCompressedFile->Close(); });
        m_pCompressedFile.reset();
        // Runs also after a failed Close, so that the stream does not stay open and block the next
        // exclusive open.
        m_pStreamFile->Abort();
        // Marks the compressed attach as gone; otherwise the next release would take this branch
        // again.
        m_nodeCompression = suCompressionNone;
        answer = 1;
    } else if (m_pArchive) {
        // For a storing archive this writes the buffered bytes, so it must come before the stream
        // file is closed.
        steps.run([&] { m_pArchive->Close(); });
        m_pArchive.reset();
        steps.run([&] { m_pStreamFile->Close(); });
        m_pStreamFile->Abort();
        // After decryptAndAttachStream the archive reads from the memory file, so both files are
        // shut here whichever one was in use.
        m_pMemoryStreamFile->Abort();
        m_streamReleased = 1;
        answer = 1;
    }
    steps.finish();
    return answer;
}

// Commits the child before letting it go, but with a transacted root the changes are still pending
// until the root itself is committed.
int suStructuredStorage::releaseChildStorage() {
    if (!m_pChildStorage) return 0;
    // The member is cleared before the calls, so the reference cannot be released twice.
    IStorage* child = std::exchange(m_pChildStorage, nullptr);
    child->Commit(STGC_ONLYIFCURRENT);
    child->Release();
    return 1;
}

// Forgets the child without Commit or Release: whoever else holds the pointer is then responsible
// for the reference.
int suStructuredStorage::detachChildStorageNoRelease() {
    return std::exchange(m_pChildStorage, nullptr) ? 1 : 0;
}

// Finds the stored form by probing, in the order "__ZLB", plain, "__Zip". It is no mere query: it
// ends the current attach, because a stream still open exclusively would probe as absent.
suStorageCompression_e suStructuredStorage::isNodeCompressed(const CString& name) {
    releaseStream();
    IStorage* storage = currentStorage();
    if (!storage) return suCompressionNodeMissing;
    // A "__ZLB" node decides alone: one too short to hold a signature hides
    // the plain node.
    const Probe zlb = ProbeStream(storage, name + kZLBSuffix);
    // With a 3-byte "Tables__ZLB" beside a good "Tables" the answer is missing, not none.
    if (zlb != Probe::absent) return zlb == Probe::headRead ? suCompressionZLB : suCompressionNodeMissing;
    // Opening is enough here: an empty plain stream is a valid node.
    if (ProbeStream(storage, name) != Probe::absent) return suCompressionNone;
    const Probe zip = ProbeStream(storage, name + kZipSuffix);
    if (zip != Probe::absent) return zip == Probe::headRead ? suCompressionZip : suCompressionNodeMissing;
    return suCompressionNodeMissing;
}

// Destroys whichever stored form isNodeCompressed finds. Any attached stream is released by that
// lookup.
int suStructuredStorage::destroyNode(const CString& name) {
    const suStorageCompression_e compression = isNodeCompressed(name);
    if (compression == suCompressionNodeMissing) {
        // No stream of that name: a storage node is destroyed by its name.
        iAttachToStorage(0, name);
        // Attaching and releasing leaves no child attached, neither the former one nor the named
        // one, so the element is not held open when it is destroyed.
        releaseChildStorage();
        if (!m_pRootStorage) return 0;
    }
    // iGetStreamName below reads this field; for a storage node it is missing (-1), which leaves
    // the name without a suffix.
    m_streamCompression = compression;
    IStorage* storage = currentStorage();
    if (!storage) return 0;
    return SUCCEEDED(storage->DestroyElement(iGetStreamName(name))) ? 1 : 0;
}

int suStructuredStorage::forceDestroyNode(const CString& name) { return destroyNode(name); }

// Both names are taken as stored, so a compressed node has to be named with its suffix: "Tables"
// does not reach "Tables__ZLB".
int suStructuredStorage::renameNode(const CString& name, const CString& newName) {
    IStorage* storage = currentStorage();
    if (!storage) return 0;
    return SUCCEEDED(storage->RenameElement(name, newName)) ? 1 : 0;
}

// The names are gathered completely before a sweep destroys anything, so the enumeration never
// runs over a storage that is changing.
bool suStructuredStorage::currentElementNames(CStringArray& names) const {
    std::vector<CString> list;
    if (!ElementNames(currentStorage(), kSweepBatch, false, list)) return false;
    for (const CString& name : list) names.Add(name);
    return true;
}

// The sweeps destroy each matching element by its own name, in the storage
// that was swept.
int suStructuredStorage::destroyElements(const CStringArray& names) {
    IStorage* storage = currentStorage();
    if (!storage) return 0;
    // The result of each removal is not looked at: one element that cannot be destroyed does not
    // stop the rest, and the answer is still 1.
    for (const CString& name : names) storage->DestroyElement(name);
    return 1;
}

// The prefix is plain text without regard to ASCII case: "Config-2" matches "config-2-Partition",
// but also "Config-20". Storages are swept like streams, since the enumeration lists both.
int suStructuredStorage::destroyAllStreams(const CString& prefix) {
    releaseStream();
    CStringArray names, doomed;
    if (!currentElementNames(names)) return 0;
    const CString lowerPrefix = AsciiLower(prefix);
    for (const CString& name : names)
        if (BeginsWith(AsciiLower(name), lowerPrefix)) doomed.Add(name);
    return destroyElements(doomed);
}

// The entries of keep are prefixes: "Tables" also keeps "tables__ZLB". An empty list keeps
// nothing, so every element of the current storage is destroyed.
int suStructuredStorage::syncStreams(const CStringArray& keep) {
    releaseStream();
    CStringArray names, doomed;
    if (!currentElementNames(names)) return 0;
    std::vector<CString> lowerKeep;
    for (const CString& k : keep) lowerKeep.push_back(AsciiLower(k));
    for (const CString& name : names) {
        const CString lower = AsciiLower(name);
        bool kept = false;
        for (const CString& k : lowerKeep) kept = kept || BeginsWith(lower, k);
        if (!kept) doomed.Add(name);
    }
    return destroyElements(doomed);
}

// The reverse of syncStreams: the map names what goes, not what stays. Only its keys are used, not
// its values.
int suStructuredStorage::syncStreamsForConfigs(const CMapStringToString& configs) {
    releaseStream();
    CStringArray names, doomed;
    if (!currentElementNames(names)) return 0;
    std::set<CString> keys;
    for (const auto& [key, value] : configs) keys.insert(AsciiLower(key));
    for (const CString& name : names) {
        const CString lower = AsciiLower(name);
        // Whole keys are compared, not prefixes: with "Config-2" in the map, "Config-2-Partition"
        // has the key "config-2" and goes, while "Config-20-Partition" has "config-20" and stays.
        if (IsConfigElement(lower) && keys.count(ConfigKey(lower))) doomed.Add(name);
    }
    return destroyElements(doomed);
}

// Adds to out without clearing it. "Config-0-Partition" and "Config-0-LWDATA" share the key
// "config-0" and give one entry, in lower case and mapped to itself.
int suStructuredStorage::getAllConfigStreamMap(CMapStringToString& out) {
    CStringArray names;
    if (!currentElementNames(names)) return 0;
    for (const CString& name : names) {
        const CString lower = AsciiLower(name);
        if (!IsConfigElement(lower)) continue;
        const CString key = ConfigKey(lower);
        if (!out.PLookup(key)) out.SetAt(key, key);
    }
    return 1;
}

// Commits one level only. A child's changes reach the file only when the root is committed after
// it.
HRESULT suStructuredStorage::Commit(commitTarget target, DWORD flags) {
    IStorage* storage = nullptr;
    switch (target) {
        case commitTop: storage = getTopStorage(); break;
        case commitRoot: storage = m_pRootStorage; break;
        case commitChild: storage = m_pChildStorage; break;
        default: return STG_E_INVALIDPARAMETER;
    }
    // A target that is not there (no child attached, no root) cannot be
    // committed.
    if (!storage) return STG_E_INVALIDPARAMETER;
    return storage->Commit(flags);
}

// The class id belongs to the root, whichever child is attached.
HRESULT suStructuredStorage::writeClassStg(const GUID& clsid) { return WriteClassStg(m_pRootStorage, clsid); }

HRESULT suStructuredStorage::readClassStg(GUID* clsid) { return ReadClassStg(m_pRootStorage, clsid); }

// Answers the version held in the name of the first element that begins with prefix, in
// enumeration order, or 0 when none is found in the first batch.
DWORD suStructuredStorage::iLoadVersionNode(const CString& prefix) const {
    std::vector<CString> names;
    if (!ElementNames(m_pRootStorage, kVersionBatch, true, names)) return 0;
    // Only a root of more than three elements is taken for a document.
    if (names.size() <= 3) return 0;
    for (const CString& name : names)
        if (BeginsWith(name, prefix)) return versionOfNodeName(name);
    return 0;
}

// Only the node's name carries the version: the prefix "Ver" with 12 gives "Ver12". An existing
// node of the prefix is renamed, and a new one is made only when there is none.
int suStructuredStorage::iWriteVersionNode(const CString& prefix, UINT version) {
    if (!m_pRootStorage) return 0;
    CString wanted;
    wanted.Format(u"%s%u", prefix, version);
    // Every element is looked at, so that a document never gets a second
    // version node of the same prefix.
    std::vector<CString> names;
    if (!ElementNames(m_pRootStorage, kVersionBatch, false, names)) return 0;
    for (const CString& name : names) {
        if (!BeginsWith(name, prefix)) continue;
        if (name.CompareNoCase(wanted) == 0) return 1;
        return SUCCEEDED(m_pRootStorage->RenameElement(name, wanted)) ? 1 : 0;
    }
    // The node is an empty storage; the reference is released on return, while the element stays
    // in the root.
    ComRef<IStorage> node;
    if (FAILED(m_pRootStorage->CreateStorage(wanted, kWriteExclusive, 0, 0, node.out()))) return 0;
    return 1;
}

// No cipher is defined: the pair keeps the data as it is and frames it with
// its length, so that what the encrypting release wrote is what the
// decrypting attach reads. The key is never kept or traced.
int suStructuredStorage::encryptAndReleaseStream(const char* /*key*/) {
    // Only an uncompressed archive that is storing gets the length trailer; anything else is
    // released in the ordinary way, with that call's answer.
    if (m_nodeCompression != suCompressionNone || m_pCompressedFile || !m_pArchive || !m_pArchive->IsStoring())
        return releaseStream();
    ReleaseSteps steps;
    steps.run([&] {
        // The archive's buffer is written out first, else the length counted below would miss its
        // bytes.
        m_pArchive->Flush();
        m_pStreamFile->SeekToBegin();
        std::vector<BYTE> piece(kCipherPiece);
        ULONGLONG length = 0;
        for (UINT got; (got = m_pStreamFile->Read(piece.data(), kCipherPiece)) > 0;) length += got;
        // The trailer holds 32 bits, so a longer stream cannot be framed.
        if (length > 0xFFFFFFFFull) AfxThrowFileException(CFileException::diskFull, -1, m_currentStreamName);
        const DWORD n = static_cast<DWORD>(length);
        // Lowest byte first: a length of 300 (0x12C) is written as 2C 01 00 00.
        const BYTE trailer[4] = {static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n >> 16),
                                 static_cast<BYTE>(n >> 24)};
        m_pStreamFile->SeekToEnd();
        m_pStreamFile->Write(trailer, sizeof trailer);
    });
    // A step of its own, so that the stream is closed even when the framing failed.
    steps.run([&] { releaseStream(); });
    steps.finish();
    return 1;
}

// Checks the trailer, copies the data before it into the memory file and attaches a loading
// archive to that copy. Answers 0 when the stream cannot be opened or its trailer does not fit.
int suStructuredStorage::decryptAndAttachStream(const CString& name, const char* /*key*/) {
    releaseStream();
    m_currentStreamName = name;
    IStorage* storage = currentStorage();
    if (!storage) return 0;
    if (!m_pStreamFile->OpenStream(storage, name, kReadExclusive)) return 0;
    try {
        const ULONGLONG length = m_pStreamFile->GetLength();
        BYTE trailer[4] = {};
        if (length < sizeof trailer) {
            m_pStreamFile->Close();
            return 0;
        }
        m_pStreamFile->Seek(static_cast<LONGLONG>(length - sizeof trailer), CFile::begin);
        // A short read gives 0xFFFFFFFF in place of a length, so that the test below turns the
        // stream down.
        const DWORD n = m_pStreamFile->Read(trailer, sizeof trailer) == sizeof trailer
                            ? DWORD{trailer[0]} | DWORD{trailer[1]} << 8 | DWORD{trailer[2]} << 16 |
                                  DWORD{trailer[3]} << 24
                            : 0xFFFFFFFFu;
        // The trailer must frame exactly the bytes before it.
        if (static_cast<ULONGLONG>(n) + sizeof trailer != length) {
            m_pStreamFile->Close();
            return 0;
        }
        if (!m_pMemoryStreamFile->CreateMemoryStream()) AfxThrowMemoryException();
        m_pStreamFile->SeekToBegin();
        std::vector<BYTE> piece(kCipherPiece);
        // Copies n bytes and leaves the trailer out: 20000 bytes go as 16384 and 3616. A short
        // read only means another round; a read of nothing throws, as the loop would otherwise
        // never end.
        for (DWORD left = n; left > 0;) {
            const UINT want = left < kCipherPiece ? left : kCipherPiece;
            const UINT got = m_pStreamFile->Read(piece.data(), want);
            if (got == 0) AfxThrowFileException(CFileException::endOfFile, -1, name);
            m_pMemoryStreamFile->Write(piece.data(), got);
            left -= got;
        }
        // The copy is complete, so the document's stream need not stay open while the archive is
        // read.
        m_pStreamFile->Close();
        // Writing left the position at the end; the archive has to start at the first byte.
        m_pMemoryStreamFile->SeekToBegin();
        m_decrypted = 1;
        m_pArchive = std::make_unique<CArchive>(m_pMemoryStreamFile.get(), CArchive::load | CArchive::bNoFlushOnDelete,
                                                kStorageArchiveBuffer);
        m_pArchive->m_pDocument = modelContext();
        m_pArchive->m_readContext = std::make_shared<moReadContext>();
    } catch (...) {
        // Both files are closed without throwing, so neither a half-filled copy nor an open stream
        // is left for the next attach.
        m_pStreamFile->Abort();
        m_pMemoryStreamFile->Abort();
        throw;
    }
    m_streamReleased = 0;
    return 1;
}

// Names the stream by m_currentStreamName, which releaseStream leaves in place.
CString suStructuredStorage::compressionDetails() const {
    CString ratio, time;
    ratio.Format(u"Ratio : 100 : %d", lastCompressionRatio());
    time.Format(u"Time  : %dsecs", lastCompressionTime());
    return CString(u"The Compression details for ") + m_currentStreamName + u"\n" + ratio + u"\n" + time;
}

// There is no message box here: the details go to the trace.
void suStructuredStorage::showDetailsOfCompression() {
    // Ends the current attach, so a caller cannot go on using its archive after asking for the
    // details.
    releaseStream();
    WriteStreamStatusLog(L"%s", compressionDetails());
}

}  // namespace qmdl
