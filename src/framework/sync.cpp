#include "framework/sync.h"

#include "framework/exceptions.h"

namespace qmdl {

IMPLEMENT_DYNAMIC(CSyncObject, CObject)
IMPLEMENT_DYNAMIC(CSemaphore, CSyncObject)
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)
IMPLEMENT_DYNAMIC(CEvent, CSyncObject)
IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)

namespace {
// A constructor's kernel object, or the resource exception.
HANDLE Made(HANDLE object) {
    if (!object) AfxThrowResourceException();
    return object;
}
}  // namespace

CSyncObject::CSyncObject(const wchar_t*) {}

CSyncObject::~CSyncObject() {
    if (m_hObject) CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout) {
    const DWORD result = WaitForSingleObject(m_hObject, timeout);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0 ? TRUE : FALSE;
}

BOOL CSyncObject::Unlock(LONG, LONG*) { return TRUE; }

CSemaphore::CSemaphore(LONG initialCount, LONG maximumCount, const wchar_t* name, SECURITY_ATTRIBUTES* attributes)
    : CSyncObject(name) {
    m_hObject = Made(CreateSemaphoreW(attributes, initialCount, maximumCount, name));
}

BOOL CSemaphore::Unlock(LONG count, LONG* previous) { return ReleaseSemaphore(m_hObject, count, previous); }
BOOL CSemaphore::Unlock() { return Unlock(1, nullptr); }

CMutex::CMutex(BOOL initiallyOwned, const wchar_t* name, SECURITY_ATTRIBUTES* attributes) : CSyncObject(name) {
    m_hObject = Made(CreateMutexW(attributes, initiallyOwned, name));
}

BOOL CMutex::Unlock() { return ReleaseMutex(m_hObject); }

CEvent::CEvent(BOOL initiallySignalled, BOOL manualReset, const wchar_t* name, SECURITY_ATTRIBUTES* attributes)
    : CSyncObject(name) {
    m_hObject = Made(CreateEventW(attributes, manualReset, initiallySignalled, name));
}

BOOL CEvent::Unlock() { return TRUE; }

CCriticalSection::CCriticalSection() : CSyncObject(nullptr) { InitializeCriticalSection(&m_sect); }
CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock(DWORD) {
    EnterCriticalSection(&m_sect);
    return TRUE;
}

BOOL CCriticalSection::Unlock() {
    LeaveCriticalSection(&m_sect);
    return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock)
    : m_pObject(object), m_hObject(object ? object->m_hObject : nullptr) {
    if (!object) AfxThrowInvalidArgException();
    if (initialLock) Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeout) {
    if (!m_bAcquired) m_bAcquired = m_pObject->Lock(timeout);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock() {
    if (m_bAcquired) m_bAcquired = m_pObject->Unlock() ? FALSE : TRUE;
    return m_bAcquired ? FALSE : TRUE;
}

CMultiLock::CMultiLock(CSyncObject* objects[], DWORD count, BOOL initialLock)
    : m_ppObjectArray(m_objectsInline),
      m_pHandleArray(m_handlesInline),
      m_bLockedArray(m_lockedInline),
      m_dwCount(count) {
    if (!objects || count == 0 || count > MAXIMUM_WAIT_OBJECTS) AfxThrowInvalidArgException();
    if (count > kInline) {
        m_objectsAllocated = std::make_unique<CSyncObject*[]>(count);
        m_handlesAllocated = std::make_unique<HANDLE[]>(count);
        m_lockedAllocated = std::make_unique<BOOL[]>(count);
        m_ppObjectArray = m_objectsAllocated.get();
        m_pHandleArray = m_handlesAllocated.get();
        m_bLockedArray = m_lockedAllocated.get();
    }
    for (DWORD i = 0; i < count; ++i) {
        if (!objects[i]) AfxThrowInvalidArgException();
        m_ppObjectArray[i] = objects[i];
        m_pHandleArray[i] = objects[i]->m_hObject;
        m_bLockedArray[i] = FALSE;
    }
    if (initialLock) Lock();
}

CMultiLock::~CMultiLock() { Unlock(); }

DWORD CMultiLock::Lock(DWORD timeout, BOOL waitForAll, DWORD wakeMask) {
    const DWORD result =
        wakeMask == 0 ? WaitForMultipleObjects(m_dwCount, m_pHandleArray, waitForAll, timeout)
                      : MsgWaitForMultipleObjectsEx(m_dwCount, m_pHandleArray, timeout, wakeMask,
                                                    waitForAll ? MWMO_WAITALL : 0);
    // An abandoned mutex is owned by the waiter as much as a signalled one.
    DWORD index = m_dwCount;
    if (result < WAIT_OBJECT_0 + m_dwCount)
        index = result - WAIT_OBJECT_0;
    else if (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + m_dwCount)
        index = result - WAIT_ABANDONED_0;
    if (index < m_dwCount) {
        if (waitForAll) {
            for (DWORD i = 0; i < m_dwCount; ++i) m_bLockedArray[i] = TRUE;
        } else {
            m_bLockedArray[index] = TRUE;
        }
    }
    return result;
}

BOOL CMultiLock::Unlock() {
    BOOL released = TRUE;
    for (DWORD i = 0; i < m_dwCount; ++i) {
        if (m_bLockedArray[i] && m_ppObjectArray[i]->Unlock()) m_bLockedArray[i] = FALSE;
        if (m_bLockedArray[i]) released = FALSE;
    }
    return released;
}

}  // namespace qmdl
