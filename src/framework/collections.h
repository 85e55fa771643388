// The framework's serialisable collections that records read: object array,
// object list and the primitive arrays, each with the archive form of its
// own (a count, then the elements).
#pragma once

#include <list>
#include <vector>

#include "framework/archive.h"
#include "framework/object.h"
#include "platform/export.h"

namespace qmdl {

// An array of object pointers. It does not own them, except those that an
// owning read handed it (Load with Take::owned): the array holds them from
// the moment they are read, so whatever a read created is freed with the
// array, at every depth of nesting and whether the read ended or failed.
// Taking an element out (RemoveAt, RemoveAll, SetAt) hands it to the caller.
class QMDL_EXPORT CObArray : public CObject {
    DECLARE_SERIAL(CObArray)

public:
    CObArray() = default;
    CObArray(const CObArray&) = delete;
    CObArray& operator=(const CObArray&) = delete;
    ~CObArray() override;

    int GetSize() const { return static_cast<int>(m_data.size()); }
    int GetCount() const { return GetSize(); }
    int GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_data.empty(); }
    void SetSize(int size);

    CObject* GetAt(int i) const { return m_data.at(static_cast<std::size_t>(i)); }
    void SetAt(int i, CObject* p) { m_data.at(static_cast<std::size_t>(i)) = p; }
    CObject*& ElementAt(int i) { return m_data.at(static_cast<std::size_t>(i)); }
    CObject* operator[](int i) const { return GetAt(i); }
    CObject*& operator[](int i) { return ElementAt(i); }
    CObject** GetData() { return m_data.data(); }
    CObject* const* GetData() const { return m_data.data(); }

    int Add(CObject* p);
    int Append(const CObArray& other);
    void Copy(const CObArray& other);
    void InsertAt(int i, CObject* p, int count = 1);
    void RemoveAt(int i, int count = 1);
    void RemoveAll() { m_data.clear(); }

    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }

    // A count, then that many object references with no required class. The
    // elements are taken the way the array itself is (CArchive::GetCurrentTake).
    void Serialize(CArchive& ar) override;
    // The same with another way of taking the elements. Taken as owned, they
    // are the array's: it deletes those it still holds when it goes.
    void Load(CArchive& ar, CArchive::Take take);

protected:
    std::vector<CObject*> m_data;
    bool m_ownsElements = false;
};

// A list of object pointers; it owns them as CObArray does: only those an
// owning read handed it, until they are taken out.
class QMDL_EXPORT CObList : public CObject {
    DECLARE_SERIAL(CObList)

public:
    CObList() = default;
    CObList(const CObList&) = delete;
    CObList& operator=(const CObList&) = delete;
    ~CObList() override;

    int GetCount() const { return static_cast<int>(m_data.size()); }
    int GetSize() const { return GetCount(); }
    bool IsEmpty() const { return m_data.empty(); }
    CObject* GetHead() const { return m_data.front(); }
    CObject* GetTail() const { return m_data.back(); }
    void AddHead(CObject* p) { m_data.push_front(p); }
    void AddTail(CObject* p) { m_data.push_back(p); }
    CObject* RemoveHead();
    CObject* RemoveTail();
    void RemoveAll() { m_data.clear(); }

    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }

    // A count, then that many references appended in order, taken the way
    // the list itself is; owned ones are the list's.
    void Serialize(CArchive& ar) override;
    void Load(CArchive& ar, CArchive::Take take);

private:
    std::list<CObject*> m_data;
    bool m_ownsElements = false;
};

// The primitive arrays share one shape: a count, then the elements in one
// block; fewer bytes than the count needs is end of file (cause 3).
template <class T>
class CPrimitiveArrayBase : public CObject {
public:
    int GetSize() const { return static_cast<int>(m_data.size()); }
    int GetCount() const { return GetSize(); }
    int GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_data.empty(); }
    void SetSize(int size) { m_data.resize(static_cast<std::size_t>(size < 0 ? 0 : size)); }
    T GetAt(int i) const { return m_data.at(static_cast<std::size_t>(i)); }
    void SetAt(int i, T v) { m_data.at(static_cast<std::size_t>(i)) = v; }
    T& ElementAt(int i) { return m_data.at(static_cast<std::size_t>(i)); }
    T operator[](int i) const { return GetAt(i); }
    T& operator[](int i) { return ElementAt(i); }
    T* GetData() { return m_data.data(); }
    const T* GetData() const { return m_data.data(); }
    int Add(T v) {
        m_data.push_back(v);
        return GetSize() - 1;
    }
    void RemoveAt(int i, int count = 1);
    void RemoveAll() { m_data.clear(); }
    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }

    void Serialize(CArchive& ar) override;
    // The elements of the archive form, after a count the caller read.
    void LoadElements(CArchive& ar, DWORD count) { ar.ReadArray(m_data, count); }

protected:
    std::vector<T> m_data;
};

class CByteArray : public CPrimitiveArrayBase<BYTE> {
    DECLARE_SERIAL(CByteArray)
};

class CWordArray : public CPrimitiveArrayBase<WORD> {
    DECLARE_SERIAL(CWordArray)
};

class CDWordArray : public CPrimitiveArrayBase<DWORD> {
    DECLARE_SERIAL(CDWordArray)
};

template <class T>
void CPrimitiveArrayBase<T>::RemoveAt(int i, int count) {
    if (i < 0 || count < 0 || static_cast<long long>(i) + count > GetSize()) AfxThrowInvalidArgException();
    m_data.erase(m_data.begin() + i, m_data.begin() + i + count);
}

template <class T>
void CPrimitiveArrayBase<T>::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(m_data.size()));
        if (!m_data.empty()) ar.Write(m_data.data(), static_cast<UINT>(m_data.size() * sizeof(T)));
    } else {
        LoadElements(ar, ar.ReadCount());
    }
}

}  // namespace qmdl
