/*
 * Supplies the fallback answers of a storage that has no content, plus the logic that storage
 * kinds share. Shared methods such as getArchive and loadVersion are not virtual: they work on
 * members or call virtual slots, so a derived kind changes their outcome by filling m_pArchive or
 * overriding iLoadVersionNode and iWriteVersionNode. The scope guards likewise release through
 * virtual calls. Default type and compression settings are static atomics, shared by all storages
 * in the process.
 */
#include "storage/file_storage.h"

#include "framework/string_array.h"
#include "storage/streams_manager.h"

namespace qmdl {

IMPLEMENT_DYNAMIC(suFileStorage, CObject)

std::atomic<int> suFileStorage::s_defaultStorageType{suStorageTypeStructured};
std::atomic<int> suFileStorage::s_defaultCompression{suCompressionDefault};
std::atomic<int> suFileStorage::s_streamCompression{0};

// The guard does not own the storage, which must outlive it.
suFileStorage::EnsureCleanupStream::~EnsureCleanupStream() {
    if (!m_storage) return;
    // Destructors are noexcept by default, so an exception leaving this one would end the program.
    try {
        m_storage->releaseStream();
    } catch (...) {
    }
}

suFileStorage::EnsureCleanupStreamAndChildStorage::~EnsureCleanupStreamAndChildStorage() {
    if (!m_storage) return;
    try {
        m_storage->releaseStream();
    } catch (...) {
    }
    // A separate try block, so that a stream release that throws does not keep the child storage
    // from being released.
    try {
        m_storage->releaseChildStorage();
    } catch (...) {
    }
}

suStorageCleaner::~suStorageCleaner() {
    // Deletes through the virtual destructor, so the derived kind is destroyed in full. A
    // moved-from cleaner holds null, and deleting null does nothing.
    delete m_storage;
    m_storage = nullptr;
}

// Defaulted here, not in the header, because unique_ptr needs the complete suStreamsMgr_c, which
// the header just forward declares.
suFileStorage::suFileStorage() = default;

suFileStorage::suFileStorage(const CString& storageName, CDocument* document)
    : m_pDocument(document), m_storageName(storageName), m_pStreamsMgr(std::make_unique<suStreamsMgr_c>()) {}

// Frees the archive, exception and stream table through their unique_ptrs. The document and the
// embedded storage are raw pointers and are not deleted.
suFileStorage::~suFileStorage() = default;

void suFileStorage::Serialize(CArchive&) {}

int suFileStorage::isZipStorage() { return 0; }
int suFileStorage::isStructuredStorage() { return 0; }
int suFileStorage::isValid() { return 0; }
int suFileStorage::attachToNode(int, const CString&, int, suStorageCompression_e) { return 0; }
int suFileStorage::releaseStream() { return 0; }
int suFileStorage::releaseChildStorage() { return 0; }
int suFileStorage::destroyNode(const CString&) { return 0; }
int suFileStorage::forceDestroyNode(const CString&) { return 0; }
int suFileStorage::renameNode(const CString&, const CString&) { return 0; }
int suFileStorage::destroyAllStreams(const CString&) { return 0; }
int suFileStorage::syncStreams(const CStringArray&) { return 0; }
int suFileStorage::syncStreamsForConfigs(const CMapStringToString&) { return 0; }
// Unlike the int slots, where 0 means failure, an HRESULT of 0 would mean success, so this needs a
// real error code.
HRESULT suFileStorage::Commit(commitTarget, DWORD) { return STG_E_UNIMPLEMENTEDFUNCTION; }
int suFileStorage::encryptAndReleaseStream(const char*) { return 0; }
int suFileStorage::decryptAndAttachStream(const CString&, const char*) { return 0; }
// The missing-node value keeps an absent node distinct from one that is present but uncompressed,
// which suCompressionNone stands for.
suStorageCompression_e suFileStorage::isNodeCompressed(const CString&) { return suCompressionNodeMissing; }
void suFileStorage::showDetailsOfCompression() {}
int suFileStorage::lastCompressionRatio() const { return 0; }
LONG suFileStorage::lastCompressionTime() const { return 0; }
suStorageCompression_e suFileStorage::getCompressionFlag() { return suCompressionNodeMissing; }
COleStreamFile* suFileStorage::getOleStreamFile() { return nullptr; }
CMemFile* suFileStorage::getCMemFile() { return nullptr; }
IStorage* suFileStorage::getChildStorage() { return nullptr; }
void suFileStorage::setChildStorage(IStorage*) {}
// The storage keeps ownership, so callers must not delete the result; it is null while no
// exception is held.
CException* suFileStorage::getException() { return m_pException.get(); }
IStorage* suFileStorage::getRootStorage() { return nullptr; }
IStorage* suFileStorage::getTopStorage() { return nullptr; }
int suFileStorage::topStorageIsPresent() { return 0; }
int suFileStorage::getAllConfigStreamMap(CMapStringToString&) { return 0; }
HRESULT suFileStorage::writeClassStg(const GUID&) { return S_OK; }
// Answers S_OK but leaves the GUID unwritten, so a caller has to initialise it beforehand.
HRESULT suFileStorage::readClassStg(GUID*) { return S_OK; }
void suFileStorage::resetStorageAllocated() {}
void suFileStorage::setStorageAllocated() {}
int suFileStorage::getStorageAllocated() { return 0; }
int suFileStorage::detachChildStorageNoRelease() { return 0; }
LONG suFileStorage::askFailureCode() { return 0; }
ZipStorage* suFileStorage::getRootZipStorage() { return nullptr; }
ZipStorage* suFileStorage::getChildZipStorage() { return nullptr; }
void suFileStorage::setChildZipStorage(ZipStorage*) {}
int suFileStorage::isSharedStorage() { return 0; }
void suFileStorage::setIsSharedStorage(int) {}
void suFileStorage::setNodeCompressionFlag(suStorageCompression_e) {}
void suFileStorage::setNodeMissing() {}
void suFileStorage::setNodeZipCompressed() {}
void suFileStorage::setNodeZLBCompressed() {}
suStorageCompression_e suFileStorage::getNodeCompressionFlag() { return suCompressionNodeMissing; }
bool suFileStorage::isNodeMissing() { return false; }
bool suFileStorage::isNodeZipCompressed() { return false; }
bool suFileStorage::isNodeZLBCompressed() { return false; }
DWORD suFileStorage::iLoadVersionNode(const CString&) const { return 0; }
int suFileStorage::iWriteVersionNode(const CString&, UINT) { return 0; }

CArchive* suFileStorage::getArchive() {
    // The throw does not return, so callers never receive null. The archive remains owned by the
    // storage.
    if (!m_pArchive) AfxThrowArchiveException(CArchiveException::genericException);
    return m_pArchive.get();
}

DWORD suFileStorage::getUncompressedStreamSize() const {
    if (!m_pArchive) return 0;
    return static_cast<DWORD>(m_pArchive->GetFile()->GetLength());
}

// Yields 0 unless a kind overrides iLoadVersionNode, so 0 also stands for no version found.
DWORD suFileStorage::loadVersion() const { return iLoadVersionNode(kFileVersionPrefix); }

DWORD suFileStorage::loadDLVersion() const { return iLoadVersionNode(kDLVersionPrefix); }

int suFileStorage::writeVersion(UINT version) {
    WriteStreamStatusLog(L"suStructuredStorage::writeVersion(), moVersionIn : %d", version);
    return iWriteVersionNode(kFileVersionPrefix, version);
}

CString suFileStorage::GetStreamDescription(CString name) {
    // A static lookup that does not go through m_pStreamsMgr, so it also works on a
    // default-constructed storage, where that pointer is null.
    return CString(u"\nError description: ") + suStreamsMgr_c::description(name);
}

int suFileStorage::IsStreamFoundInDataBase(CString name) { return suStreamsMgr_c::isKnown(name); }

int suFileStorage::IsCriticalStream(CString name) { return suStreamsMgr_c::isCritical(name); }

void suFileStorage::setDefaultStorageType(suStorageType_e type) { s_defaultStorageType = type; }

suStorageType_e suFileStorage::getDefaultStorageType() {
    // The atomic holds a plain int, so the value is cast back to the enum without a range check.
    return static_cast<suStorageType_e>(s_defaultStorageType.load());
}

void suFileStorage::setDefaultCompression(suStorageCompression_e compression) {
    WriteStreamStatusLog(L"suFileStorage::setDefaultCompression(), type : %d", compression);
    // A single atomic store: threads may read the setting meanwhile, but it is not tied to the
    // default type or the stream compression, which change separately.
    s_defaultCompression = compression;
}

suStorageCompression_e suFileStorage::getDefaultCompression() {
    return static_cast<suStorageCompression_e>(s_defaultCompression.load());
}

void suFileStorage::setStreamCompression(int compression) { s_streamCompression = compression; }

int suFileStorage::getStreamCompression() { return s_streamCompression; }

DWORD suFileStorage::versionOfNodeName(const CString& name) {
    // In _MO_VERSION_12000 the last underscore is at index 11, so parsing starts at 12 and gives
    // 12000. Without an underscore ReverseFind gives -1 and the whole name is parsed; with nothing
    // after it the digits are empty and the result is 0.
    const std::u16string_view digits = name.view().substr(static_cast<std::size_t>(name.ReverseFind(u'_') + 1));
    std::size_t k = 0;
    while (k < digits.size() && (digits[k] == u' ' || (digits[k] >= u'\t' && digits[k] <= u'\r'))) ++k;
    // The sign is noted before the next line steps over it; at most one sign is accepted.
    const bool negative = k < digits.size() && digits[k] == u'-';
    if (k < digits.size() && (digits[k] == u'+' || digits[k] == u'-')) ++k;
    long long value = 0;
    // Stops at the first non-digit, so 12x gives 12. Capping at 0x80000000 on every step keeps the
    // product far inside long long however many digits follow.
    for (; k < digits.size() && digits[k] >= u'0' && digits[k] <= u'9'; ++k)
        value = std::min(value * 10 + (digits[k] - u'0'), 0x80000000LL);
    // The cap is the magnitude of the lowest int, so a negative value fits as it is while a
    // positive one loses one more: 9999999999 becomes 2147483647, and -9999999999 becomes
    // -2147483648.
    const long long saturated = negative ? -value : std::min(value, 0x7FFFFFFFLL);
    // Negative numbers wrap in the unsigned result: -5 comes back as 4294967291.
    return static_cast<DWORD>(static_cast<int>(saturated));
}

}  // namespace qmdl
