// The framework's object model: the root object class, run-time class
// records, registration of serialisable classes and lookup by name.
#pragma once

#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;
class CObject;

// Schema bit of a class whose readers accept other stored schemas.
inline constexpr UINT VERSIONABLE_SCHEMA = 0x80000000u;
// Schema of a class that may be created but never read from an archive.
inline constexpr UINT kSchemaNotSerial = 0xFFFF;

struct QMDL_EXPORT CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;
    CRuntimeClass* m_pNextClass;  // the registration list

    // A new default instance; null when the class cannot be created.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    bool IsSerializable() const { return m_pfnCreateObject != nullptr && m_wSchema != kSchemaNotSerial; }
    // The schema number without the versionable bit.
    UINT SchemaNumber() const { return m_wSchema & ~VERSIONABLE_SCHEMA; }
    bool IsVersionable() const { return (m_wSchema & VERSIONABLE_SCHEMA) != 0; }

    // The first registered class whose name equals `name` exactly, or null.
    static CRuntimeClass* FromName(const char* name);
    static CRuntimeClass* FromName(const char* name, std::size_t length);
    // The class registered last; each record's m_pNextClass leads to the one
    // registered before it.
    static const CRuntimeClass* LastRegistered();
};

// Puts a record at the head of the class list, under the run-time class lock.
QMDL_EXPORT void AfxClassInit(CRuntimeClass* record);

// A static instance registers a class at load time: for serialisable classes
// outside the library (the library's own are registered by its start-up unit,
// in its order).
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* record) { AfxClassInit(record); }
};

class QMDL_EXPORT CObject {
public:
    // Virtual slots in the framework's order: GetRuntimeClass, destructor,
    // Serialize.
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* cls) const;
    bool IsSerializable() const { return GetRuntimeClass()->IsSerializable(); }

    static CRuntimeClass classCObject;
    static constexpr CRuntimeClass* GetThisClass() { return &classCObject; }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

// Declarations inside a class body.
#define DECLARE_DYNAMIC(class_name)                                         \
public:                                                                     \
    static ::qmdl::CRuntimeClass class##class_name;                         \
    static constexpr ::qmdl::CRuntimeClass* GetThisClass() { return &class##class_name; } \
    ::qmdl::CRuntimeClass* GetRuntimeClass() const override { return &class##class_name; }

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static ::qmdl::CObject* CreateObject();

// A serialisable class also gets the extraction operator that reads a
// reference requiring the class and takes the object for the caller.
#define DECLARE_SERIAL(class_name)  \
    DECLARE_DYNCREATE(class_name)   \
    friend ::qmdl::CArchive& operator>>(::qmdl::CArchive& ar, class_name*& pOb);

// Constant-initialised, so that no record waits for an initialiser and any
// may be registered or asked for while the library loads.
#define QMDL_RUNTIME_RECORD(class_name, base_class_name, schema, create)                        \
    constinit ::qmdl::CRuntimeClass class_name::class##class_name = {                            \
        #class_name, static_cast<int>(sizeof(class_name)), (schema), (create),                   \
        RUNTIME_CLASS(base_class_name), nullptr};

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    QMDL_RUNTIME_RECORD(class_name, base_class_name, ::qmdl::kSchemaNotSerial, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                       \
    ::qmdl::CObject* class_name::CreateObject() { return new class_name; }    \
    QMDL_RUNTIME_RECORD(class_name, base_class_name, ::qmdl::kSchemaNotSerial, &class_name::CreateObject)

// The record of a serialisable class and its extraction operator, which
// requires the class and takes ownership (see CArchive::ReadObject). The
// class is not registered: the library's classes are registered by its
// start-up unit.
#define IMPLEMENT_SERIAL_RECORD(class_name, base_class_name, schema)                          \
    ::qmdl::CObject* class_name::CreateObject() { return new class_name; }                  \
    QMDL_RUNTIME_RECORD(class_name, base_class_name, schema, &class_name::CreateObject)     \
    [[maybe_unused]] ::qmdl::CArchive& operator>>(::qmdl::CArchive& ar, class_name*& pOb) { \
        pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));            \
        return ar;                                                                           \
    }

// The same, registered at load time.
#define IMPLEMENT_SERIAL(class_name, base_class_name, schema)        \
    IMPLEMENT_SERIAL_RECORD(class_name, base_class_name, schema) \
    static const ::qmdl::AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

}  // namespace qmdl
