/*
 * Gives each Stream its own position over a node that it may share with clones, which therefore
 * see each other's writes. Write and SetSize go through Writable, which brings the content into
 * memory as a private copy, then through Resize when the length changes, and then tell the Context
 * of the change; the file itself is not written here. Once the storage side has detached the node,
 * reads, writes and seeks answer STG_E_REVERTED.
 */
#include "platform/cfb/compound_file_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace qmdl::cfb {

Stream::Stream(std::shared_ptr<Context> context, IStorage* parent, std::shared_ptr<Node> node, DWORD mode)
    : m_context(std::move(context)), m_parent(parent), m_node(std::move(node)), m_mode(mode) {
    m_parent->AddRef();
    ++m_node->openCount;
}

// The node is let go before the parent, whose release may be the last one and, for a direct root,
// write the tree.
Stream::~Stream() {
    --m_node->openCount;
    m_node.reset();
    m_parent->Release();
}

HRESULT Stream::Clone(IStream** clone) {
    if (!clone) return STG_E_INVALIDPOINTER;
    *clone = nullptr;
    if (m_node->detached) return STG_E_REVERTED;
    // The copy is one more opener of the node, so the element stays busy until both streams are
    // released.
    auto* copy = new (std::nothrow) Stream(m_context, m_parent, m_node, m_mode);
    if (!copy) return STG_E_INSUFFICIENTMEMORY;
    copy->m_position = m_position;
    *clone = copy;
    return S_OK;
}

HRESULT Stream::Read(void* buffer, ULONG count, ULONG* read) {
    if (read) *read = 0;
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    if (m_node->detached) return STG_E_REVERTED;
    if ((m_mode & kAccessMask) == STGM_WRITE) return STG_E_ACCESSDENIED;
    ULONG got = 0;
    const HRESULT hr = m_node->content->Read(m_position, buffer, count, &got);
    if (FAILED(hr)) return hr;
    // Fewer bytes than asked for still give S_OK, so a caller has to look at the count. A failed
    // read leaves the position alone.
    m_position += got;
    if (read) *read = got;
    return S_OK;
}

HRESULT Stream::Write(const void* data, ULONG count, ULONG* written) {
    if (written) *written = 0;
    if (!data && count) return STG_E_INVALIDPOINTER;
    // Has to come before c is bound below, since it may put another content in the node; it also
    // brings the bytes into memory, where the memcpy needs them.
    HRESULT hr = Writable();
    if (FAILED(hr)) return hr;
    if (count == 0) return S_OK;
    // The sum can't wrap: Seek keeps the position within the signed 64-bit range, and count has 32
    // bits.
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

HRESULT Stream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
    if (m_node->detached) return STG_E_REVERTED;
    LONGLONG base;
    switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(m_position); break;
        case STREAM_SEEK_END: base = static_cast<LONGLONG>(m_node->content->size); break;
        default: return STG_E_INVALIDFUNCTION;
    }
    LONGLONG target;
    // With a size of 100, a move of -30 from the end gives 70, while -101 gives -1 and is refused
    // with the position unchanged. A target past the end is allowed.
    if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0) return STG_E_INVALIDFUNCTION;
    m_position = static_cast<ULONGLONG>(target);
    if (newPosition) newPosition->QuadPart = m_position;
    return S_OK;
}

HRESULT Stream::SetSize(ULARGE_INTEGER size) {
    HRESULT hr = Writable();
    if (FAILED(hr)) return hr;
    if (size.QuadPart > m_context->maxStreamBytes()) return STG_E_MEDIUMFULL;
    if (size.QuadPart == m_node->content->size) return S_OK;
    hr = Resize(*m_node->content, size.QuadPart);
    if (SUCCEEDED(hr)) m_context->Changed();
    return hr;
}

HRESULT Stream::CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) {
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
        // No bytes means the end of the stream, so a count larger than what is left copies the
        // rest and succeeds.
        if (FAILED(hr) || got == 0) break;
        done += got;
        ULONG w = 0;
        hr = target->Write(piece.data(), got, &w);
        put += w;
        if (FAILED(hr)) break;
    }
    // Reported after a failure too: done is what was read here, put what the target said it took.
    if (read) read->QuadPart = done;
    if (written) written->QuadPart = put;
    return hr;
}

HRESULT Stream::Stat(STATSTG* statstg, DWORD statFlag) {
    if (!statstg) return STG_E_INVALIDPOINTER;
    *statstg = STATSTG{};
    if (m_node->detached) return STG_E_REVERTED;
    statstg->type = STGTY_STREAM;
    statstg->cbSize.QuadPart = m_node->content->size;
    statstg->grfMode = m_mode;
    return CopyStatName(statstg, m_node->name, statFlag);
}

HRESULT Stream::Writable() {
    if (m_node->detached) return STG_E_REVERTED;
    if (!WantsWrite(m_mode)) return STG_E_ACCESSDENIED;
    // Copy on write: bytes still in a file, or shared with another
    // version of the tree, get a private copy in memory.
    auto& content = m_node->content;
    // After a DeepCopy two nodes can share one content. Replacing the pointer in this node leaves
    // the other with the old bytes.
    if (content->image || content.use_count() > 1) {
        auto fresh = std::make_shared<Content>();
        try {
            fresh->bytes.resize(static_cast<std::size_t>(content->size));
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        for (ULONGLONG done = 0; done < content->size;) {
            // A read count is a ULONG, so the copy goes in pieces of at most 1 GiB; 2.5 GiB takes
            // three reads.
            const auto n = static_cast<ULONG>(std::min<ULONGLONG>(content->size - done, 1u << 30));
            const HRESULT hr = content->Read(done, fresh->bytes.data() + done, n, nullptr);
            if (FAILED(hr)) return hr;
            done += n;
        }
        fresh->size = content->size;
        m_context->Track(fresh);
        // Done only once all the bytes have arrived, so a failed read leaves the old content in
        // use.
        content = std::move(fresh);
    }
    return S_OK;
}

HRESULT Stream::Resize(Content& c, ULONGLONG size) {
    try {
        // Doubling keeps many small appends from copying the bytes each time. From a capacity of
        // 1000, a size of 1001 reserves 2000 and a size of 5000 reserves 5000.
        if (size > c.bytes.capacity()) c.bytes.reserve(std::max<std::size_t>(size, c.bytes.capacity() * 2));
        c.bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    // Set last, so that size and bytes still agree when the allocation fails.
    c.size = size;
    return S_OK;
}

}  // namespace qmdl::cfb
