/*
 * Keeps streams and lock bytes in a growing byte vector instead of a file. Both classes do their
 * work through ReadBytes, WriteBytes and Resize, which hold the rules for ends, gaps and the size
 * limit. A MemoryStream adds a position and shares its vector with its clones, while a
 * MemoryLockBytes owns its vector and is told the offset in each call. The functions at the end
 * create the objects and turn a failed allocation into a null pointer or an error code.
 */
#include "platform/cfb/com_object.h"
#include "platform/cfb/memory_stream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace qmdl {

namespace {

// Sizes beyond this are refused rather than attempted: they cannot be held.
constexpr ULONGLONG kMaxMemoryBytes = ULONGLONG{1} << 46;

// On failure the vector keeps its old size and bytes. Bytes added by growing are zero.
HRESULT Resize(std::vector<BYTE>& data, ULONGLONG size) {
    if (size > kMaxMemoryBytes) return STG_E_MEDIUMFULL;
    try {
        // Grows to at least twice the capacity, so a run of small writes doesn't move the data
        // each time: from a capacity of 64, a size of 65 reserves 128.
        if (size > data.capacity()) data.reserve(std::max<std::size_t>(size, data.capacity() * 2));
        data.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Writes all of count or nothing. With 4 bytes held, 2 bytes at offset 6 make the size 8, and
// bytes 4 and 5 are zero. A count of 0 never extends the data, however far out the offset lies.
HRESULT WriteBytes(std::vector<BYTE>& data, ULONGLONG offset, const void* source, ULONG count) {
    if (count == 0) return S_OK;
    // Tested before the addition, so that a huge offset can't wrap around to a small end; Resize
    // then applies the limit to the end itself.
    if (offset > kMaxMemoryBytes) return STG_E_MEDIUMFULL;
    const ULONGLONG end = offset + count;
    if (end > data.size()) {
        const HRESULT hr = Resize(data, end);
        if (FAILED(hr)) return hr;
    }
    std::memcpy(data.data() + offset, source, count);
    return S_OK;
}

ULONG ReadBytes(const std::vector<BYTE>& data, ULONGLONG offset, void* target, ULONG count) {
    // An offset at or past the end reads nothing. The test also keeps the subtraction below from
    // wrapping.
    if (offset >= data.size()) return 0;
    // With 10 bytes held, a read of 5 at offset 8 gives 2.
    const auto n = static_cast<ULONG>(std::min<ULONGLONG>(count, data.size() - offset));
    if (n) std::memcpy(target, data.data() + offset, n);
    return n;
}

// A stream over a vector that its clones share; only the position belongs to the single object.
class MemoryStream final : public ComObject<IStream, IID_ISequentialStream, IID_IStream> {
public:
    explicit MemoryStream(std::shared_ptr<std::vector<BYTE>> data) : m_data(std::move(data)) {}
    virtual ~MemoryStream() = default;

    // The end of the data is not an error: a read there gives S_OK and a count of 0.
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        if (!buffer && count) return STG_E_INVALIDPOINTER;
        const ULONG n = ReadBytes(*m_data, m_position, buffer, count);
        m_position += n;
        if (read) *read = n;
        return S_OK;
    }
    HRESULT Write(const void* data, ULONG count, ULONG* written) override {
        if (written) *written = 0;
        if (!data && count) return STG_E_INVALIDPOINTER;
        const HRESULT hr = WriteBytes(*m_data, m_position, data, count);
        if (FAILED(hr)) return hr;
        // Moved only after the whole write has succeeded, so a failed one can be tried again at
        // the same place.
        m_position += count;
        if (written) *written = count;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        LONGLONG base;
        switch (origin) {
            case STREAM_SEEK_SET: base = 0; break;
            case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(m_position); break;
            case STREAM_SEEK_END: base = static_cast<LONGLONG>(m_data->size()); break;
            default: return STG_E_INVALIDFUNCTION;
        }
        LONGLONG target;
        // Refuses a sum that overflows or lies before the start, leaving the position as it was. A
        // position past the end is allowed: reads there give nothing, and a write fills the gap
        // with zeros.
        if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0) return STG_E_INVALIDFUNCTION;
        m_position = static_cast<ULONGLONG>(target);
        if (newPosition) newPosition->QuadPart = m_position;
        return S_OK;
    }
    // The position stays where it is, so after shrinking it may lie past the end.
    HRESULT SetSize(ULARGE_INTEGER size) override { return Resize(*m_data, size.QuadPart); }
    HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                   ULARGE_INTEGER* written) override {
        if (!target) return STG_E_INVALIDPOINTER;
        // A position past the end counts as nothing left; a plain subtraction would wrap to a huge
        // number.
        ULONGLONG available = m_position < m_data->size() ? m_data->size() - m_position : 0;
        ULONGLONG todo = std::min<ULONGLONG>(count.QuadPart, available);
        ULONGLONG done = 0, put = 0;
        HRESULT hr = S_OK;
        while (done < todo) {
            // Hands the target at most 1 MiB at a time, straight from the vector. A copy of
            // 3000000 bytes goes as 1048576, 1048576 and 902848.
            const auto piece = static_cast<ULONG>(std::min<ULONGLONG>(todo - done, 1u << 20));
            ULONG w = 0;
            hr = target->Write(m_data->data() + m_position + done, piece, &w);
            // Counts the piece as read even if the target fails on it, so the position then moves
            // past that piece while put shows what the target took.
            done += piece;
            put += w;
            if (FAILED(hr)) break;
        }
        m_position += done;
        if (read) read->QuadPart = done;
        if (written) written->QuadPart = put;
        return hr;
    }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    // Fills in no name, whatever the flag asks for.
    HRESULT Stat(STATSTG* statstg, DWORD) override {
        if (!statstg) return STG_E_INVALIDPOINTER;
        *statstg = STATSTG{};
        statstg->type = STGTY_STREAM;
        statstg->cbSize.QuadPart = m_data->size();
        statstg->grfMode = STGM_READWRITE;
        return S_OK;
    }
    HRESULT Clone(IStream** clone) override {
        if (!clone) return STG_E_INVALIDPOINTER;
        // The clone gets the same vector, so writes and size changes through either stream show in
        // both; the positions move apart from here on.
        auto* copy = new (std::nothrow) MemoryStream(m_data);
        if (!copy) return E_OUTOFMEMORY;
        copy->m_position = m_position;
        *clone = copy;
        return S_OK;
    }

private:
    std::shared_ptr<std::vector<BYTE>> m_data;
    ULONGLONG m_position = 0;
};

// A byte array addressed by offset, with no position and no sharing of its vector. Reads past the
// end come back short with S_OK, and writes past it grow the array, as in ReadBytes and
// WriteBytes.
class MemoryLockBytes final : public ComObject<ILockBytes, IID_ILockBytes> {
public:
    virtual ~MemoryLockBytes() = default;

    HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) override {
        if (!buffer && count) return STG_E_INVALIDPOINTER;
        const ULONG n = ReadBytes(m_data, offset.QuadPart, buffer, count);
        if (read) *read = n;
        return S_OK;
    }
    HRESULT WriteAt(ULARGE_INTEGER offset, const void* data, ULONG count, ULONG* written) override {
        if (written) *written = 0;
        if (!data && count) return STG_E_INVALIDPOINTER;
        const HRESULT hr = WriteBytes(m_data, offset.QuadPart, data, count);
        if (SUCCEEDED(hr) && written) *written = count;
        return hr;
    }
    HRESULT Flush() override { return S_OK; }
    HRESULT SetSize(ULARGE_INTEGER size) override { return Resize(m_data, size.QuadPart); }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG* statstg, DWORD) override {
        if (!statstg) return STG_E_INVALIDPOINTER;
        *statstg = STATSTG{};
        statstg->type = STGTY_LOCKBYTES;
        statstg->cbSize.QuadPart = m_data.size();
        return S_OK;
    }

    // Public so that CreateMemoryLockBytes can move the first bytes in after making the object.
    std::vector<BYTE> m_data;

private:
};

}  // namespace

// Copies the given bytes, so the caller keeps its buffer. A null init gives an empty stream
// whatever size says, and a null result means that memory ran out.
IStream* SHCreateMemStream(const BYTE* init, UINT size) {
    try {
        auto data = std::make_shared<std::vector<BYTE>>();
        if (init && size) data->assign(init, init + size);
        return new MemoryStream(std::move(data));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Moves the vector in without copying its bytes; the caller must not count on its contents
// afterwards.
IStream* CreateMemStreamTaking(std::vector<BYTE>&& bytes) {
    try {
        return new MemoryStream(std::make_shared<std::vector<BYTE>>(std::move(bytes)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// As with the stream, a null init gives an empty array and size is not applied.
HRESULT CreateMemoryLockBytes(const BYTE* init, SIZE_T size, ILockBytes** bytes) {
    if (!bytes) return E_INVALIDARG;
    *bytes = nullptr;
    // Keeps impossible lengths away from the assign below, which would throw length_error for them
    // and not the bad_alloc caught here.
    if (size > kMaxMemoryBytes) return E_OUTOFMEMORY;
    try {
        std::vector<BYTE> data;
        if (init && size) data.assign(init, init + size);
        // Made only after the bytes are copied, so a copy that fails leaves no object behind.
        auto* object = new MemoryLockBytes;
        object->m_data = std::move(data);
        *bytes = object;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace qmdl
