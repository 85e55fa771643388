#include "framework/ole_stream_file.h"

#include <limits>

#include "platform/cfb/memory_stream.h"

namespace qmdl {

namespace {

int CauseOf(SCODE sc) {
    switch (sc) {
        case STG_E_FILENOTFOUND: return CFileException::fileNotFound;
        case STG_E_PATHNOTFOUND:
        case STG_E_INVALIDNAME: return CFileException::badPath;
        case STG_E_TOOMANYOPENFILES: return CFileException::tooManyOpenFiles;
        case STG_E_ACCESSDENIED:
        case STG_E_FILEALREADYEXISTS:
        case STG_E_DISKISWRITEPROTECTED: return CFileException::accessDenied;
        case STG_E_INVALIDHANDLE:
        case STG_E_INVALIDHEADER:
        case STG_E_DOCFILECORRUPT:
        case STG_E_REVERTED: return CFileException::invalidFile;
        case STG_E_SEEKERROR:
        case STG_E_INVALIDFUNCTION: return CFileException::badSeek;
        case STG_E_READFAULT:
        case STG_E_WRITEFAULT: return CFileException::hardIO;
        case STG_E_SHAREVIOLATION: return CFileException::sharingViolation;
        case STG_E_LOCKVIOLATION: return CFileException::lockViolation;
        case STG_E_MEDIUMFULL: return CFileException::diskFull;
        default: return CFileException::genericException;
    }
}

}  // namespace

void COleStreamFile::FillFileException(CFileException& error, SCODE sc, const CString& fileName) {
    error.m_cause = CauseOf(sc);
    error.m_lOsError = sc;
    error.m_strFileName = fileName;
}

COleStreamFile::COleStreamFile(IStream* stream) : m_lpStream(stream) {}

COleStreamFile::~COleStreamFile() { Abort(); }

void COleStreamFile::ThrowFor(SCODE sc) const {
    if (sc == E_OUTOFMEMORY || sc == STG_E_INSUFFICIENTMEMORY) AfxThrowMemoryException();
    CFileException error;
    FillFileException(error, sc, m_strFileName);
    throw error;
}

void COleStreamFile::RequireOpen() const {
    if (!m_lpStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
}

BOOL COleStreamFile::OpenStream(IStorage* storage, const OLECHAR* name, DWORD openFlags, CFileException* error) {
    if (m_lpStream || !storage || !name) AfxThrowInvalidArgException();
    return Opened(storage->OpenStream(name, nullptr, openFlags, 0, &m_lpStream), name, error);
}

BOOL COleStreamFile::CreateStream(IStorage* storage, const OLECHAR* name, DWORD openFlags, CFileException* error) {
    if (m_lpStream || !storage || !name) AfxThrowInvalidArgException();
    return Opened(storage->CreateStream(name, openFlags, 0, 0, &m_lpStream), name, error);
}

BOOL COleStreamFile::Opened(SCODE sc, const OLECHAR* name, CFileException* error) {
    if (FAILED(sc)) {
        m_lpStream = nullptr;
        if (error) FillFileException(*error, sc, CString(name));
        return FALSE;
    }
    m_strFileName = CString(name);
    return TRUE;
}

BOOL COleStreamFile::CreateMemoryStream(CFileException* error) {
    if (m_lpStream) AfxThrowInvalidArgException();
    m_lpStream = SHCreateMemStream(nullptr, 0);
    if (!m_lpStream) {
        if (error) FillFileException(*error, E_OUTOFMEMORY);
        return FALSE;
    }
    m_strFileName.Empty();
    return TRUE;
}

void COleStreamFile::Attach(IStream* stream) {
    if (m_lpStream || !stream) AfxThrowInvalidArgException();
    m_lpStream = stream;
    m_strFileName.Empty();
}

IStream* COleStreamFile::Detach() {
    IStream* stream = m_lpStream;
    m_lpStream = nullptr;
    m_strFileName.Empty();
    return stream;
}

UINT COleStreamFile::Read(void* buffer, UINT count) {
    RequireOpen();
    ULONG got = 0;
    const SCODE sc = m_lpStream->Read(buffer, count, &got);
    if (FAILED(sc)) ThrowFor(sc);
    return got;
}

void COleStreamFile::Write(const void* buffer, UINT count) {
    RequireOpen();
    ULONG put = 0;
    const SCODE sc = m_lpStream->Write(buffer, count, &put);
    if (FAILED(sc)) ThrowFor(sc);
    if (put < count) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

ULONGLONG COleStreamFile::Seek(LONGLONG offset, UINT from) {
    RequireOpen();
    DWORD origin;
    switch (from) {
        case begin: origin = STREAM_SEEK_SET; break;
        case current: origin = STREAM_SEEK_CUR; break;
        case end: origin = STREAM_SEEK_END; break;
        default: AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    }
    ULARGE_INTEGER position{};
    const SCODE sc = m_lpStream->Seek(LARGE_INTEGER{.QuadPart = offset}, origin, &position);
    if (FAILED(sc)) ThrowFor(sc);
    return position.QuadPart;
}

ULONGLONG COleStreamFile::GetPosition() const {
    RequireOpen();
    ULARGE_INTEGER position{};
    const SCODE sc = m_lpStream->Seek(LARGE_INTEGER{.QuadPart = 0}, STREAM_SEEK_CUR, &position);
    if (FAILED(sc)) ThrowFor(sc);
    return position.QuadPart;
}

ULONGLONG COleStreamFile::GetLength() const {
    RequireOpen();
    STATSTG st{};
    const SCODE sc = m_lpStream->Stat(&st, STATFLAG_NONAME);
    if (FAILED(sc)) ThrowFor(sc);
    return st.cbSize.QuadPart;
}

void COleStreamFile::SetLength(ULONGLONG newLength) {
    RequireOpen();
    const SCODE sc = m_lpStream->SetSize(ULARGE_INTEGER{.QuadPart = newLength});
    if (FAILED(sc)) ThrowFor(sc);
}

void COleStreamFile::Flush() {
    RequireOpen();
    const SCODE sc = m_lpStream->Commit(STGC_DEFAULT);
    if (FAILED(sc)) ThrowFor(sc);
}

void COleStreamFile::Close() {
    if (m_lpStream) m_lpStream->Release();
    m_lpStream = nullptr;
    m_strFileName.Empty();
}

void COleStreamFile::Abort() noexcept { Close(); }

}  // namespace qmdl
