/*
 * Passes construction straight on to the framework's lock classes. Only the critical-section
 * locker adds behaviour: it enters in its constructor and leaves in its destructor.
 */
#include "foundation/sync_wrappers.h"

namespace qmdl {

suSemaphore_c::suSemaphore_c(LONG initialCount, LONG maximumCount, const wchar_t* name,
                             SECURITY_ATTRIBUTES* attributes)
    : CSemaphore(initialCount, maximumCount, name, attributes) {}

suMutex_c::suMutex_c(BOOL initiallyOwned, const wchar_t* name, SECURITY_ATTRIBUTES* attributes)
    : CMutex(initiallyOwned, name, attributes) {}

suEvent_c::suEvent_c(BOOL initiallySignalled, BOOL manualReset, const wchar_t* name, SECURITY_ATTRIBUTES* attributes)
    : CEvent(initiallySignalled, manualReset, name, attributes) {}

// Blocks while another thread is inside. The section is dereferenced at once, so it must not be
// null, and it must outlive the locker, whose destructor uses the stored pointer.
suCriticalSectionLocker_c::suCriticalSectionLocker_c(suCriticalSection_c* section) : m_section(section) {
    EnterCriticalSection(&section->m_sect);
}

suCriticalSectionLocker_c::~suCriticalSectionLocker_c() { m_section->Unlock(); }

suSingleLock_c::suSingleLock_c(CSyncObject* object, BOOL initialLock) : CSingleLock(object, initialLock) {}

suMultiLock_c::suMultiLock_c(CSyncObject* objects[], DWORD count, BOOL initialLock)
    : CMultiLock(objects, count, initialLock) {}

}  // namespace qmdl
