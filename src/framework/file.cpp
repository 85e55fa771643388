#include "framework/file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/exceptions.h"

namespace qmdl {

void CFile::SetLength(ULONGLONG) { AfxThrowNotSupportedException(); }

UINT CFile::GetBufferPtr(UINT, UINT, void**, void**) { return 0; }

void CFile::Abort() noexcept {
    try {
        Close();
    } catch (...) {
    }
}

CString CFile::GetFileName() const {
    const CString path = GetFilePath();
    int cut = -1;
    for (int k = path.GetLength() - 1; k >= 0; --k) {
        if (path[k] == u'\\' || path[k] == u'/') {
            cut = k;
            break;
        }
    }
    return path.Mid(cut + 1);
}

CMemFile::CMemFile(UINT growBytes) : m_growBytes(growBytes ? growBytes : 1024) {}
CMemFile::CMemFile(std::vector<BYTE> data) : m_data(std::move(data)), m_growBytes(1024) {}
CMemFile::CMemFile(const BYTE* data, std::size_t size)
    : m_view(data ? data : reinterpret_cast<const BYTE*>("")), m_viewSize(data ? size : 0), m_growBytes(1024) {}

ULONGLONG CMemFile::GetLength() const { return m_view ? m_viewSize : m_data.size(); }

UINT CMemFile::Read(void* buffer, UINT count) {
    const ULONGLONG length = GetLength();
    if (m_position >= length || count == 0) return 0;
    const auto n = static_cast<UINT>(std::min<ULONGLONG>(count, length - m_position));
    std::memcpy(buffer, Data() + m_position, n);
    m_position += n;
    return n;
}

UINT CMemFile::GetBufferPtr(UINT command, UINT count, void** start, void** max) {
    if (command == bufferCheck) return bufferDirect;
    if (command != bufferRead || !start || !max) return 0;
    const ULONGLONG length = GetLength();
    const auto n = m_position < length ? static_cast<UINT>(std::min<ULONGLONG>(count, length - m_position)) : 0u;
    // The archive reads from the window and never writes into it.
    BYTE* window = const_cast<BYTE*>(Data()) + (n ? m_position : length);
    *start = window;
    *max = window + n;
    m_position += n;
    return n;
}

void CMemFile::Write(const void* buffer, UINT count) {
    if (m_view) AfxThrowFileException(CFileException::accessDenied, -1, m_strFileName);
    if (count == 0) return;
    const ULONGLONG endPos = m_position + count;
    if (endPos > std::numeric_limits<std::size_t>::max() / 2) AfxThrowMemoryException();
    try {
        if (endPos > m_data.size()) {
            if (endPos > m_data.capacity())
                m_data.reserve(std::max<std::size_t>(static_cast<std::size_t>(endPos),
                                                     m_data.capacity() + std::max<std::size_t>(m_data.capacity(), m_growBytes)));
            m_data.resize(static_cast<std::size_t>(endPos));
        }
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    std::memcpy(m_data.data() + m_position, buffer, count);
    m_position = endPos;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
    LONGLONG base = 0;
    if (from == current) base = static_cast<LONGLONG>(m_position);
    else if (from == end) base = static_cast<LONGLONG>(GetLength());
    else if (from != begin) AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    LONGLONG target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    m_position = static_cast<ULONGLONG>(target);
    return m_position;
}

void CMemFile::SetLength(ULONGLONG newLength) {
    if (m_view) AfxThrowFileException(CFileException::accessDenied, -1, m_strFileName);
    if (newLength > std::numeric_limits<std::size_t>::max() / 2) AfxThrowMemoryException();
    try {
        m_data.resize(static_cast<std::size_t>(newLength));
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    if (m_position > newLength) m_position = newLength;
}

std::vector<BYTE> CMemFile::Detach() {
    std::vector<BYTE> out;
    if (m_view) {
        out.assign(m_view, m_view + m_viewSize);
        m_view = nullptr;
        m_viewSize = 0;
    } else {
        out.swap(m_data);
    }
    m_position = 0;
    return out;
}

}  // namespace qmdl
