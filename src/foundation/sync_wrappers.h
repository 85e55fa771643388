// The library's synchronisation wrappers over the framework's lock classes.
#pragma once

#include "framework/object.h"
#include "framework/sync.h"
#include "platform/export.h"
#include "platform/kernel.h"

namespace qmdl {

// The library's names. Each constructor throws CResourceException when the
// kernel object cannot be made.
class QMDL_EXPORT suSemaphore_c : public CSemaphore {
public:
    explicit suSemaphore_c(LONG initialCount = 1, LONG maximumCount = 1, const wchar_t* name = nullptr,
                           SECURITY_ATTRIBUTES* attributes = nullptr);
};

class QMDL_EXPORT suMutex_c : public CMutex {
public:
    explicit suMutex_c(BOOL initiallyOwned = FALSE, const wchar_t* name = nullptr,
                       SECURITY_ATTRIBUTES* attributes = nullptr);
};

class QMDL_EXPORT suEvent_c : public CEvent {
public:
    explicit suEvent_c(BOOL initiallySignalled = FALSE, BOOL manualReset = FALSE, const wchar_t* name = nullptr,
                       SECURITY_ATTRIBUTES* attributes = nullptr);
};

class suCriticalSection_c : public CCriticalSection {};

// Enters the section for the length of a scope.
class QMDL_EXPORT suCriticalSectionLocker_c : public CObject {
public:
    explicit suCriticalSectionLocker_c(suCriticalSection_c* section);
    ~suCriticalSectionLocker_c() override;
    suCriticalSectionLocker_c(const suCriticalSectionLocker_c&) = delete;
    suCriticalSectionLocker_c& operator=(const suCriticalSectionLocker_c&) = delete;

private:
    suCriticalSection_c* m_section;
};

class QMDL_EXPORT suSingleLock_c : public CSingleLock {
public:
    suSingleLock_c(CSyncObject* object, BOOL initialLock);
};

class QMDL_EXPORT suMultiLock_c : public CMultiLock {
public:
    suMultiLock_c(CSyncObject* objects[], DWORD count, BOOL initialLock);
};

}  // namespace qmdl
