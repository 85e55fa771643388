#include "framework/collections.h"

namespace qmdl {

IMPLEMENT_SERIAL_RECORD(CObArray, CObject, 0)
IMPLEMENT_SERIAL_RECORD(CObList, CObject, 0)
IMPLEMENT_SERIAL_RECORD(CByteArray, CObject, 0)
IMPLEMENT_SERIAL_RECORD(CWordArray, CObject, 0)
IMPLEMENT_SERIAL_RECORD(CDWordArray, CObject, 0)

CObArray::~CObArray() {
    if (!m_ownsElements) return;
    // An owning read hands each object to one owner only, so no element is
    // here twice. Elements that are arrays free theirs in turn: the nesting
    // is never deeper than the archive lets objects nest.
    for (CObject* p : m_data) delete p;
}

void CObArray::SetSize(int size) { m_data.resize(static_cast<std::size_t>(size < 0 ? 0 : size), nullptr); }

int CObArray::Add(CObject* p) {
    m_data.push_back(p);
    return GetSize() - 1;
}

int CObArray::Append(const CObArray& other) {
    const int first = GetSize();
    // Copy first: other may be this array.
    const std::vector<CObject*> items = other.m_data;
    m_data.insert(m_data.end(), items.begin(), items.end());
    return first;
}

void CObArray::Copy(const CObArray& other) {
    if (&other != this) m_data = other.m_data;
}

void CObArray::InsertAt(int i, CObject* p, int count) {
    if (i < 0 || count < 0) AfxThrowInvalidArgException();
    if (i > GetSize()) m_data.resize(static_cast<std::size_t>(i), nullptr);
    m_data.insert(m_data.begin() + i, static_cast<std::size_t>(count), p);
}

void CObArray::RemoveAt(int i, int count) {
    if (i < 0 || count < 0 || static_cast<long long>(i) + count > GetSize()) AfxThrowInvalidArgException();
    m_data.erase(m_data.begin() + i, m_data.begin() + i + count);
}

void CObArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(m_data.size()));
        for (const CObject* p : m_data) ar.WriteObject(p);
    } else {
        Load(ar, ar.GetCurrentTake());
    }
}

void CObArray::Load(CArchive& ar, CArchive::Take take) {
    m_data.clear();
    m_ownsElements = take == CArchive::Take::owned;
    // Never reserved from the count: each element costs at least two bytes
    // of input, so the array grows only as fast as the data really arrives.
    // The slot comes first: once the archive has handed an object over,
    // storing it must not fail.
    for (DWORD n = ar.ReadCount(); n > 0; --n) {
        m_data.push_back(nullptr);
        m_data.back() = ar.ReadObject(nullptr, take);
    }
}

CObList::~CObList() {
    if (!m_ownsElements) return;
    for (CObject* p : m_data) delete p;  // as in ~CObArray
}

CObject* CObList::RemoveHead() {
    CObject* p = m_data.front();
    m_data.pop_front();
    return p;
}

CObject* CObList::RemoveTail() {
    CObject* p = m_data.back();
    m_data.pop_back();
    return p;
}

void CObList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(m_data.size()));
        for (const CObject* p : m_data) ar.WriteObject(p);
    } else {
        Load(ar, ar.GetCurrentTake());
    }
}

void CObList::Load(CArchive& ar, CArchive::Take take) {
    m_data.clear();
    m_ownsElements = take == CArchive::Take::owned;
    for (DWORD n = ar.ReadCount(); n > 0; --n) {
        m_data.push_back(nullptr);  // the slot first, as in CObArray::Load
        m_data.back() = ar.ReadObject(nullptr, take);
    }
}

}  // namespace qmdl
