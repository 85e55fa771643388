/*
 * Hands out the elements of a shared, read-only list one batch at a time, each as a STATSTG with
 * its own copy of the name. Next and Skip advance one position that stays between zero and the
 * list's size.
 */
#include "platform/cfb/compound_file_enumerator.h"

#include <algorithm>
#include <new>

namespace qmdl::cfb {

HRESULT Enumerator::Next(ULONG count, STATSTG* elements, ULONG* fetched) {
    if (fetched) *fetched = 0;
    if (!elements) return STG_E_INVALIDPOINTER;
    // Without fetched, a caller asking for several could not tell how many entries a short S_FALSE
    // batch filled.
    if (count > 1 && !fetched) return STG_E_INVALIDPARAMETER;
    ULONG n = 0;
    for (; n < count && m_position < m_items->size(); ++n, ++m_position) {
        const EnumItem& item = m_items->items[m_position];
        STATSTG& s = elements[n];
        s = STATSTG{};
        if (FAILED(CopyStatName(&s, m_items->name(item), STATFLAG_DEFAULT))) {
            // A failed batch hands out nothing: if the third copy fails after starting at 5, two
            // names are freed and the position returns from 7 to 5.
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

HRESULT Enumerator::Skip(ULONG count) {
    const std::size_t left = m_items->size() - m_position;
    // With 3 left, Skip(5) moves by 3 and answers S_FALSE.
    m_position += std::min<std::size_t>(left, count);
    return count <= left ? S_OK : S_FALSE;
}

HRESULT Enumerator::Reset() {
    m_position = 0;
    return S_OK;
}

HRESULT Enumerator::Clone(IEnumSTATSTG** clone) {
    if (!clone) return STG_E_INVALIDPOINTER;
    auto* copy = new (std::nothrow) Enumerator(m_items);
    if (!copy) return STG_E_INSUFFICIENTMEMORY;
    copy->m_position = m_position;
    *clone = copy;
    return S_OK;
}

}  // namespace qmdl::cfb
