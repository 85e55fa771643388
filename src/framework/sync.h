// The framework's synchronisation classes over the kernel objects.
#pragma once

#include <memory>

#include "framework/object.h"
#include "platform/export.h"
#include "platform/kernel.h"

namespace qmdl {

// An object that can be locked. Virtual slots after CObject's: Lock,
// Unlock(count, previous), Unlock().
class QMDL_EXPORT CSyncObject : public CObject {
    DECLARE_DYNAMIC(CSyncObject)

public:
    explicit CSyncObject(const wchar_t* name = nullptr);
    ~CSyncObject() override;
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;

    // TRUE when the object was obtained, an abandoned mutex included.
    virtual BOOL Lock(DWORD timeout = INFINITE);
    // Does nothing and answers TRUE unless the object counts units.
    virtual BOOL Unlock(LONG count, LONG* previous = nullptr);
    virtual BOOL Unlock() = 0;

    HANDLE m_hObject = nullptr;  // owned; null for a critical section
};

class QMDL_EXPORT CSemaphore : public CSyncObject {
    DECLARE_DYNAMIC(CSemaphore)

public:
    explicit CSemaphore(LONG initialCount = 1, LONG maximumCount = 1, const wchar_t* name = nullptr,
                        SECURITY_ATTRIBUTES* attributes = nullptr);
    // Releases count units, the count before them to previous.
    BOOL Unlock(LONG count, LONG* previous = nullptr) override;
    BOOL Unlock() override;
};

class QMDL_EXPORT CMutex : public CSyncObject {
    DECLARE_DYNAMIC(CMutex)

public:
    explicit CMutex(BOOL initiallyOwned = FALSE, const wchar_t* name = nullptr,
                    SECURITY_ATTRIBUTES* attributes = nullptr);
    using CSyncObject::Unlock;
    BOOL Unlock() override;
};

class QMDL_EXPORT CEvent : public CSyncObject {
    DECLARE_DYNAMIC(CEvent)

public:
    explicit CEvent(BOOL initiallySignalled = FALSE, BOOL manualReset = FALSE, const wchar_t* name = nullptr,
                    SECURITY_ATTRIBUTES* attributes = nullptr);
    using CSyncObject::Unlock;
    BOOL Unlock() override;

    BOOL SetEvent() { return ::qmdl::SetEvent(m_hObject); }
    BOOL ResetEvent() { return ::qmdl::ResetEvent(m_hObject); }
    BOOL PulseEvent() { return ::qmdl::PulseEvent(m_hObject); }
};

// A recursive lock without a kernel handle: it cannot be waited on with
// others, and a timeout given to Lock is not applied.
class QMDL_EXPORT CCriticalSection : public CSyncObject {
    DECLARE_DYNAMIC(CCriticalSection)

public:
    CCriticalSection();
    ~CCriticalSection() override;

    BOOL Lock(DWORD timeout = INFINITE) override;
    using CSyncObject::Unlock;
    BOOL Unlock() override;

    operator CRITICAL_SECTION*() { return &m_sect; }

    CRITICAL_SECTION m_sect;
};

// Holds one object locked for a scope.
class QMDL_EXPORT CSingleLock {
public:
    explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    // Locking a lock already held does nothing more and answers TRUE.
    BOOL Lock(DWORD timeout = INFINITE);
    // TRUE when the lock is no longer held.
    BOOL Unlock();
    BOOL IsLocked() const { return m_bAcquired; }

protected:
    CSyncObject* m_pObject;
    HANDLE m_hObject;
    BOOL m_bAcquired = FALSE;
};

// Holds several kernel objects locked for a scope: any one of them or all.
class QMDL_EXPORT CMultiLock {
public:
    // Throws CInvalidArgException for no objects, more than
    // MAXIMUM_WAIT_OBJECTS or a null one. The objects are copied.
    CMultiLock(CSyncObject* objects[], DWORD count, BOOL initialLock = FALSE);
    ~CMultiLock();
    CMultiLock(const CMultiLock&) = delete;
    CMultiLock& operator=(const CMultiLock&) = delete;

    // The wait's answer. Every object it took, an abandoned mutex included,
    // counts as held.
    DWORD Lock(DWORD timeout = INFINITE, BOOL waitForAll = TRUE, DWORD wakeMask = 0);
    // Unlocks every held object; TRUE when none is held any more.
    BOOL Unlock();
    BOOL IsLocked(DWORD index) const { return index < m_dwCount && m_bLockedArray[index]; }

protected:
    static constexpr DWORD kInline = 8;

    CSyncObject* m_objectsInline[kInline];
    HANDLE m_handlesInline[kInline];
    BOOL m_lockedInline[kInline];
    std::unique_ptr<CSyncObject*[]> m_objectsAllocated;
    std::unique_ptr<HANDLE[]> m_handlesAllocated;
    std::unique_ptr<BOOL[]> m_lockedAllocated;

    CSyncObject** m_ppObjectArray;
    HANDLE* m_pHandleArray;
    BOOL* m_bLockedArray;
    DWORD m_dwCount;
};

}  // namespace qmdl
