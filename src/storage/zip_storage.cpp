/*
 * Gives a document load and store archives over the streams of one zip container. Attaching to a
 * storage chooses the child node, and attaching to a stream then gets a memory stream file from
 * the current node and puts a CArchive on it, with a decoder in between for compressed entries.
 * Releasing takes this chain down from the archive to the stream file, since each part works
 * through the one below it. What was opened for reading belongs to this object, while written
 * streams and nodes opened for writing belong to the node tree. Stored data reaches the container
 * only through Commit.
 */
#include "storage/zip_storage.h"

#include <exception>

#include "foundation/read_context.h"
#include "framework/archive.h"
#include "storage/compression/compressed_file.h"
#include "storage/file_lock_bytes.h"
#include "storage/zip/zip_storage_node.h"

namespace qmdl {

IMPLEMENT_DYNAMIC(suZipStorage, suFileStorage)

namespace {

// Compares with case. A text shorter than the prefix never matches, and an empty prefix matches
// every text.
bool BeginsWith(const CString& text, const CString& prefix) {
    return text.view().substr(0, static_cast<std::size_t>(prefix.GetLength())) == prefix.view();
}

}  // namespace

suZipStorage::suZipStorage(const CString& path, int isStoring, CDocument* document, ZipStorage* node, int a, int b)
    : suZipStorage(path, NativePath(path), isStoring, document, node, a, b) {}

suZipStorage::suZipStorage(const CString& path, const NativePath& native, int isStoring, CDocument* document,
                           ZipStorage* node, int, int)
    : suFileStorage(path, document), m_rootNode(node), m_shared(node ? 1 : 0) {
    // A node passed in is borrowed: m_shared is then 1, nothing is opened here, and the destructor
    // does not release it.
    if (!node && !path.IsEmpty()) open(path, native, isStoring);
}

suZipStorage::suZipStorage(ZipStorage* node, CDocument* document)
    : suFileStorage(CString(), document), m_rootNode(node), m_shared(node ? 1 : 0) {
    if (document) m_storageName = document->GetPathName();
    else if (node) m_storageName = node->getZipFileName();
    // Without a node the container named by the document is opened for storing. If there is no
    // name either, m_rootNode stays null and later attaches answer 0.
    if (!m_rootNode && !m_storageName.IsEmpty()) open(m_storageName, NativePath(m_storageName), 1);
}

void suZipStorage::open(const CString& path, const NativePath& native, int isStoring) {
    auto* lockBytes = new suFileLockBytes;
    if (FAILED(lockBytes->Init(path, native, isStoring, 0))) {
        // A failed Init is not reported by an exception; the object just stays without a root
        // node.
        lockBytes->Release();
        return;
    }
    try {
        m_rootNode = new ZipStorage(path, native, lockBytes);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the reference has to be given
        // back here or it would leak.
        lockBytes->Release();
        throw;
    }
    m_lockBytes = lockBytes;
}

suZipStorage::~suZipStorage() {
    // An exception leaving a destructor would end the process, so failures while releasing are
    // swallowed. A caller that needs to know of them must release the stream or commit beforehand.
    try {
        releaseChildStorage();
    } catch (...) {
    }
    if (!m_streamReleased || m_pArchive || m_compressedFile) {
        try {
            releaseStream();
        } catch (...) {
        }
    }
    // The compressed file reads from the stream file: it goes first.
    m_pArchive.reset();
    m_compressedFile.reset();
    dropStreamFile();
    // Comes after the child's release, which still asks the root whether it holds that child.
    if (!m_shared && m_rootNode) m_rootNode->Release();
    m_rootNode = nullptr;
    if (m_lockBytes) m_lockBytes->Release();
}

COleStreamFile* suZipStorage::getOleStreamFile() { return m_streamFile; }

void suZipStorage::dropStreamFile() {
    // A stream file registered with a node for writing is not owned here; deleting it would leave
    // the node with a dangling pointer.
    if (m_ownsStreamFile) delete m_streamFile;
    m_streamFile = nullptr;
    m_ownsStreamFile = false;
}

// ---------------------------------------------------------------------------
// Attaching

int suZipStorage::attachToNode(int isStoring, const CString& name, int isStream, suStorageCompression_e compression) {
    if (!isStream) return iAttachToStorage(isStoring, name);
    m_currentNodeName = name;
    if (!isStoring) {
        // When loading, the caller's compression is ignored and the form is found from the names
        // in the container. If only the name with kZipSuffix exists, the result is
        // suCompressionZip and the compressed path below is taken.
        compression = isNodeCompressed(name);
        if (compression == suCompressionNodeMissing) return 0;
    } else if (compression != suCompressionNone) {
        // Streams of this kind are written plain; older compressed forms go.
        destroyNode(name + kZLBSuffix);
        destroyNode(name + kZipSuffix);
        compression = suCompressionNone;
    }
    // Only loading can arrive here with a compression, as storing has set it to none above.
    if (compression != suCompressionNone) return iAttachToCompressedStream(name, compression);
    return iAttachToStream(isStoring, name);
}

int suZipStorage::iAttachToStorage(int isStoring, const CString& name) {
    releaseChildStorage();
    if (!m_rootNode) return 0;
    ZipStorage* child = nullptr;
    try {
        ZipStorage::errorcode result;
        if (isStoring) {
            result = m_rootNode->openZipNode(name, ZipStorage::write, &child);
            // Only a missing node leads to creation; any other error makes the attach fail.
            // Whatever else has the name is destroyed first, and if creation does not succeed,
            // opening is tried once more.
            if (result == ZipStorage::notFound) {
                destroyNode(name);
                result = m_rootNode->createZipNode(name, &child);
                if (result != ZipStorage::done) result = m_rootNode->openZipNode(name, ZipStorage::write, &child);
            }
        } else {
            // A missing storage leaves the streams to the root.
            if (!m_rootNode->nodeExists(name, nullptr, 0)) return 1;
            result = m_rootNode->openZipNode(name, ZipStorage::read, &child);
        }
        if (result != ZipStorage::done) return 0;
        m_childNode = child;
        return 1;
    } catch (const COleException&) {
        // The exception may come after the child was made. One that the root holds is freed by the
        // root, so deleting it here too would free it twice.
        if (child && m_rootNode->getChildNode(child->getNodeName()) != child) delete child;
        m_childNode = nullptr;
        return 0;
    }
}

int suZipStorage::iAttachToStream(int isStoring, const CString& name) {
    // Must come first: it closes the previous archive, which still writes into the previous stream
    // file.
    releaseStream();
    m_currentStreamName = name;
    ZipStorage* node = currentNode();
    if (!node) return 0;
    if (!isStoring) {
        if (!node->nodeExists(name, nullptr, 0)) return 0;
        auto file = std::make_unique<suStreamFile>(1);
        if (node->openZipStream(name, file.get(), ZipStorage::read) != ZipStorage::done) return 0;
        m_streamFile = file.release();
        m_ownsStreamFile = true;
    } else {
        auto file = std::make_unique<suStreamFile>(1);
        // Registered, the stream file is the node's until its commit.
        if (node->openZipStream(name, file.get(), ZipStorage::write) != ZipStorage::done &&
            node->createZipStream(name, file.get()) != ZipStorage::done)
            return 0;
        m_streamFile = file.release();
        m_ownsStreamFile = false;
    }
    // With bNoFlushOnDelete, destroying the archive writes nothing; buffered data reaches the
    // stream file only through the Close in releaseStream.
    const UINT mode = (isStoring ? CArchive::store : CArchive::load) | CArchive::bNoFlushOnDelete;
    m_pArchive = std::make_unique<CArchive>(m_streamFile, mode, kStorageArchiveBuffer);
    prepareArchive();
    m_streamReleased = 0;
    return 1;
}

int suZipStorage::iAttachToCompressedStream(const CString& name, suStorageCompression_e compression) {
    // Has to run before m_streamCompression is changed, since that field decides how the previous
    // stream is released.
    releaseStream();
    m_streamCompression = compression;
    m_storing = 0;
    m_currentStreamName = name;
    ZipStorage* node = currentNode();
    if (!node) return 0;
    const bool blocks = compression == suCompressionZLB;
    const CString entry = name + (blocks ? kZLBSuffix : kZipSuffix);
    try {
        auto file = std::make_unique<suStreamFile>(1);
        if (node->openZipStream(entry, file.get(), ZipStorage::read) != ZipStorage::done) return 0;
        m_streamFile = file.release();
        m_ownsStreamFile = true;
        // Every compressed entry of a container goes to the block-format
        // decoder, read in pieces of 1 MiB: without the signature it takes
        // implode data, else a zlib chain, under either suffix.
        m_compressedFile = std::make_unique<suCompressedFile_c>(m_streamFile, 0, suCompressionNodeMissing);
        // The archive reads from the decoder and the decoder from the stream file, so both must
        // outlive it.
        m_pArchive = std::make_unique<CArchive>(m_compressedFile.get(), CArchive::load | CArchive::bNoFlushOnDelete,
                                                kStorageArchiveBuffer);
        prepareArchive();
        m_streamReleased = 0;
        return 1;
    } catch (const CFileException&) {
        // Only file exceptions turn into 0, others pass through. Parts already attached stay in
        // the members until the next releaseStream.
        return 0;
    }
}

// The archive serves the storage's document; one without a file name takes
// the storage's.
void suZipStorage::prepareArchive() {
    m_pArchive->m_pDocument = modelContext();
    // A new context for each archive, so nothing is carried over from a stream read earlier.
    m_pArchive->m_readContext = std::make_shared<moReadContext>();
    m_pArchive->m_bForceFlat = false;
    if (m_pArchive->m_strFileName.IsEmpty()) m_pArchive->m_strFileName = m_storageName;
}

// ---------------------------------------------------------------------------
// Releasing

int suZipStorage::releaseStream() {
    if (m_streamCompression != suCompressionNone) return releaseCompressedStream();
    if (!m_pArchive) {
        // An attach may have stopped between getting the stream file and making the archive; the
        // file is dropped even though the answer is 0.
        dropStreamFile();
        return 0;
    }
    m_streamReleased = 1;
    // A written archive hands its last bytes to the node's stream file.
    std::exception_ptr failure;
    // The exception is kept and thrown again at the end, so a failed Close still frees the archive
    // and the stream file.
    try {
        m_pArchive->Close();
    } catch (...) {
        failure = std::current_exception();
    }
    m_pArchive.reset();
    // Only a file read here is aborted. A registered one must keep its bytes until the node's
    // commit.
    if (m_ownsStreamFile && m_streamFile) m_streamFile->Abort();
    dropStreamFile();
    if (failure) std::rethrow_exception(failure);
    return 1;
}

int suZipStorage::releaseCompressedStream() {
    // Cleared before anything can throw, so the next releaseStream takes the plain path again.
    m_streamCompression = suCompressionNone;
    // Goes without Close because this archive only loads and has nothing to flush.
    m_pArchive.reset();
    std::exception_ptr failure;
    if (m_compressedFile) {
        // Decoding failures surface here.
        try {
            m_compressedFile->Close();
        } catch (...) {
            failure = std::current_exception();
        }
        m_compressedFile.reset();
    }
    if (m_streamFile) m_streamFile->Abort();
    dropStreamFile();
    if (failure) std::rethrow_exception(failure);
    return 1;
}

int suZipStorage::releaseChildStorage() {
    if (!m_childNode) return 0;
    // A child open for writing is the root's; one opened for reading is ours.
    if (!m_rootNode || m_rootNode->getChildNode(m_childNode->getNodeName()) != m_childNode) delete m_childNode;
    m_childNode = nullptr;
    return 1;
}

int suZipStorage::destroyNode(const CString& name) {
    ZipStorage* node = currentNode();
    if (!node) return 0;
    const ZipStorage::errorcode result = node->destroyElement(name);
    // A name that does not exist counts as success, so callers can clear a name without asking
    // first whether it is there.
    return result == ZipStorage::done || result == ZipStorage::notFound ? 1 : 0;
}

HRESULT suZipStorage::Commit(commitTarget target, DWORD) {
    // Relies on commitTop being the lowest target and commitChild the highest.
    if (target < commitTop || target > commitChild) return STG_E_INVALIDPARAMETER;
    // A stream still attached goes first: a written one is flushed into its
    // stream file, which the commit writes and then deletes.
    if (m_pArchive || m_compressedFile) releaseStream();
    ZipStorage* node = m_rootNode;
    if (target == commitChild) {
        node = m_childNode;
    } else if (m_childNode) {
        // The root's commit releases the children it holds; a child opened
        // for reading is ours to delete.
        if (m_rootNode->getChildNode(m_childNode->getNodeName()) != m_childNode) delete m_childNode;
        // Cleared before the commit, which frees the children held by the root and would leave
        // this pointer dangling. With commitChild the child stays attached.
        m_childNode = nullptr;
    }
    if (!node) return STG_E_UNKNOWN;
    return node->commit() == ZipStorage::done ? S_OK : STG_E_UNKNOWN;
}

suStorageCompression_e suZipStorage::isNodeCompressed(const CString& name) {
    ZipStorage* node = currentNode();
    // The checks below pass mode 0 and so see the container only; a stream written but not yet
    // committed is not found.
    if (!node) return suCompressionNodeMissing;
    // The plain name first, unlike the compound-file kind.
    if (node->nodeExists(name, nullptr, 0)) return suCompressionNone;
    if (node->nodeExists(name + kZLBSuffix, nullptr, 0)) return suCompressionZLB;
    if (node->nodeExists(name + kZipSuffix, nullptr, 0)) return suCompressionZip;
    return suCompressionNodeMissing;
}

// ---------------------------------------------------------------------------
// Version nodes

DWORD suZipStorage::iLoadVersionNode(const CString& prefix) const {
    if (!m_rootNode) return 0;
    const auto table = m_rootNode->nodesTable();
    if (!table) return 0;
    // The first matching name decides, and 0 means that none was found. The table comes from the
    // container file, so a version node not yet committed does not count.
    for (const CString& name : table->nodeNames())
        if (BeginsWith(name, prefix)) return versionOfNodeName(name);
    return 0;
}

int suZipStorage::iWriteVersionNode(const CString& prefix, UINT version) {
    if (!m_rootNode) return 0;
    CString wanted;
    // The prefix "Ver" and version 7 give "Ver7".
    wanted.Format(u"%s%u", prefix, version);
    // Detaches the child so that the destroyNode below works on the root.
    releaseChildStorage();
    bool create = true;
    if (const auto table = m_rootNode->nodesTable()) {
        for (const CString& name : table->nodeNames()) {
            if (!BeginsWith(name, prefix)) continue;
            // Only the first name with the prefix is looked at. If "Ver7" is wanted and "Ver6" is
            // found, create stays true, "Ver6" is destroyed and "Ver7" made; if "Ver7" is found,
            // in whatever case, it is kept.
            create = name.CompareNoCase(wanted) != 0;
            if (create) destroyNode(name);
            break;
        }
    }
    if (create) {
        // Attaching for storing is what creates the node. The release after it only lets go of the
        // pointer, as the root holds the node until its commit.
        iAttachToStorage(1, wanted);
        releaseChildStorage();
    }
    return 1;
}

}  // namespace qmdl
