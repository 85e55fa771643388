// The library's zip container: an 8-byte header (a container signature and
// a version, big-endian) in front of a zip archive whose three record
// signatures are those that the signature table gives for the container
// signature. `kvtArchive` is how the zip nodes list, read, write and remove
// entries; reads go through an index built once per file, and writes never
// change a file in place: an update writes a working copy that then
// replaces the file.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/sync_wrappers.h"
#include "platform/cfb/storage_interfaces.h"
#include "platform/types.h"
#include "storage/zip/zip_core.h"
#include "storage/zip/zip_file_io.h"
#include "storage/zip/zip_signatures.h"

namespace qmdl {

// The storage layer's container access key: every archive object that the
// library creates is given it.
inline constexpr std::u16string_view kvtContainerAccessKey = u"QMDLReader/zip-container/access/0123456789abcdefghijklmnopqrstuvwx";


// Result codes of the archive operations.
inline constexpr int kvtOK = 0;
inline constexpr int kvtEntryNotFound = 1;
inline constexpr int kvtCloseFailed = 2;
inline constexpr int kvtNotSupported = 3;
inline constexpr int kvtEntryNotWritable = 4;  // also: a read came short or failed its check
inline constexpr int kvtWriteFailed = 6;
inline constexpr int kvtNoAccess = 7;
inline constexpr int kvtOpenFailed = 9;
inline constexpr int kvtOtherMode = 10;

// Open modes.
inline constexpr int kvtModeClosed = -1;
inline constexpr int kvtModeRead = 0;
inline constexpr int kvtModeWrite = 1;
inline constexpr int kvtModeUpdate = 2;

// The version this library writes.
inline constexpr DWORD kvtWriteVersion = 4;

class kvtArchive {
public:
    virtual int enumEntries(std::vector<std::u16string>& names) = 0;
    virtual bool reservedQuery() = 0;
    virtual int open(int mode) = 0;
    virtual int close() = 0;
    virtual int openEntry(const std::u16string& name, int mode) = 0;
    virtual int closeEntry() = 0;
    virtual int dropEntry(const std::u16string& name) = 0;
    virtual int reservedOperation1(int argument) = 0;
    virtual int writeEntry(const std::u16string& name, const std::vector<BYTE>& bytes) = 0;
    virtual int write(const void* bytes, int length) = 0;
    virtual int reservedOperation2(int argument) = 0;
    virtual int readEntry(const std::u16string& name, std::vector<BYTE>& bytes) = 0;
    virtual int read(void* buffer, int length) = 0;
    virtual std::u16string getPath() = 0;
    virtual ~kvtArchive() = default;
    // Ends an update without touching the file: the working copy is
    // discarded. For callers whose update failed halfway.
    virtual void abandonUpdate() = 0;
};

class kvtArchiveZlibImpl final : public kvtArchive {
public:
    // Reads the header, indexes the entries and chooses the signature that
    // this object writes. fileBytes, when given, is the byte array that
    // holds the file open for its owner (not owned): the header and the
    // file's stamp are asked from it at every use, and from the file by path
    // while it has the file closed. Throws std::logic_error "WP3: Header Sig
    // Not Found!!" when the signature table is inconsistent.
    kvtArchiveZlibImpl(std::u16string path, ILockBytes* fileBytes, std::u16string accessKey,
                       kvtFileSystem* fileSystem = nullptr);
    ~kvtArchiveZlibImpl() override;
    kvtArchiveZlibImpl(const kvtArchiveZlibImpl&) = delete;
    kvtArchiveZlibImpl& operator=(const kvtArchiveZlibImpl&) = delete;

    int enumEntries(std::vector<std::u16string>& names) override;
    bool reservedQuery() override { return false; }
    int open(int mode) override;
    int close() override;
    int openEntry(const std::u16string& name, int mode) override;
    int closeEntry() override;
    int dropEntry(const std::u16string& name) override;
    int reservedOperation1(int) override { return kvtNotSupported; }
    int writeEntry(const std::u16string& name, const std::vector<BYTE>& bytes) override;
    int write(const void* bytes, int length) override;
    int reservedOperation2(int) override { return kvtNotSupported; }
    int readEntry(const std::u16string& name, std::vector<BYTE>& bytes) override;
    int read(void* buffer, int length) override;
    std::u16string getPath() override { return m_path; }
    void abandonUpdate() override;

    // What the header said: -1 when it gave no version.
    int headerVersion() const { return m_headerVersion; }
    DWORD headerSignature() const { return m_headerSignature; }
    DWORD writeSignature() const { return m_writeSignature; }
    int openMode() const { return m_openMode; }

private:
    struct EntryRecord {
        int flag = 1;
        unz_entry_state state;
    };

    // The working copy of an update: a container on a file created
    // exclusively, written through the descriptor kept open.
    kvtArchiveZlibImpl(std::u16string path, std::unique_ptr<kvtFile> keptFile, kvtFileSystem* fileSystem);
    void initialise();

    DWORD readStart(BYTE* buffer, DWORD size);
    bool currentStamp(kvtFileStamp* stamp);
    void readArchiveHeader();
    bool ensureReader();
    void buildEntryIndex();
    void buildCopyList();
    void reindex();
    bool fileChanged();
    int finishUpdate();
    bool copyKeptEntries(zipFile target);
    void discardWorkingCopy();
    // Calls f(info, name bytes) for every entry of the reader; false when the
    // walk ended on a damaged record.
    bool walkEntries(const std::function<bool(const unz_file_info&, const std::string&)>& f);

    std::u16string m_path;
    kvtFileSystem& m_fileSystem;
    ILockBytes* m_fileBytes = nullptr;
    std::map<std::u16string, EntryRecord> m_index;
    std::map<std::u16string, int> m_copyList;
    bool m_copyListBuilt = false;
    bool m_hasStamp = false;
    kvtFileStamp m_stamp;

    zipFilePtr m_writer;
    unzFilePtr m_reader;
    int m_readerVersion = -1;
    int m_openMode = kvtModeClosed;
    std::unique_ptr<kvtArchiveZlibImpl> m_temporary;

    std::unique_ptr<kvtArchiveIo> m_readIo;
    int m_headerVersion = -1;
    DWORD m_headerSignature = 0;
    kvtSignatureTriple m_readTriple;

    std::unique_ptr<kvtFile> m_keptFile;  // the working copy's own file
    std::unique_ptr<kvtArchiveIo> m_writeIo;
    DWORD m_writeSignature = 0;
    kvtSignatureTriple m_writeTriple;

    bool m_access = false;
    suCriticalSection_c m_lock;
};

// A new archive object (the caller releases it with releaseArchive); the
// file system is the host's when none is given.
kvtArchive* createZlibArchive(std::u16string path, ILockBytes* fileBytes, std::u16string accessKey,
                              kvtFileSystem* fileSystem = nullptr);
void releaseArchive(kvtArchive* archive);

// 0 for the plain header; the version for a listed container signature with
// all 8 header bytes; -1 otherwise (a missing file too).
int probeArchiveHeader(std::u16string_view path, kvtFileSystem* fileSystem = nullptr);
// 1 plain header, 2 version 1, 3 versions 2-4; else 0 for an ordinary zip
// file ("PK" 03 04), -1 for anything else.
int archiveFileType(std::u16string_view path, kvtFileSystem* fileSystem = nullptr);
// True for versions above 4, and for files that are not containers.
bool archiveIsFutureVersion(std::u16string_view path, kvtFileSystem* fileSystem = nullptr);
// True for versions 2 to 4: what the library opens as document storage.
bool archiveIsContainer(std::u16string_view path, kvtFileSystem* fileSystem = nullptr);

// Entry names are UTF-8, with the two halves of every byte exchanged from
// version 3 on. Decoding stops at a zero byte.
std::string encodeEntryName(std::u16string_view name, int version);
std::u16string decodeEntryName(std::string_view bytes, int version);

}  // namespace qmdl
