#include "framework/object.h"

#include <cstring>
#include <mutex>
#include <new>

namespace qmdl {

namespace {

// The run-time class lock and the head of the registration list, both
// constant-initialised: classes register from initialisers of other files.
constinit std::mutex g_classLock;
constinit CRuntimeClass* g_classListHead = nullptr;

}  // namespace

constinit CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), kSchemaNotSerial, nullptr,
                                       nullptr, nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

CObject* CRuntimeClass::CreateObject() const {
    if (!m_pfnCreateObject) return nullptr;
    try {
        return m_pfnCreateObject();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    if (!base) return false;
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return true;
    return false;
}

CRuntimeClass* CRuntimeClass::FromName(const char* name) {
    return name ? FromName(name, std::strlen(name)) : nullptr;
}

CRuntimeClass* CRuntimeClass::FromName(const char* name, std::size_t length) {
    std::lock_guard guard(g_classLock);
    for (CRuntimeClass* c = g_classListHead; c; c = c->m_pNextClass) {
        if (std::strlen(c->m_lpszClassName) == length && std::memcmp(c->m_lpszClassName, name, length) == 0) return c;
    }
    return nullptr;
}

const CRuntimeClass* CRuntimeClass::LastRegistered() {
    std::lock_guard guard(g_classLock);
    return g_classListHead;
}

void AfxClassInit(CRuntimeClass* record) {
    std::lock_guard guard(g_classLock);
    // A record registers once, even if two initialisers name it.
    for (CRuntimeClass* c = g_classListHead; c; c = c->m_pNextClass)
        if (c == record) return;
    record->m_pNextClass = g_classListHead;
    g_classListHead = record;
}

}  // namespace qmdl
