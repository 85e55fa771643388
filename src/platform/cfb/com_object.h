// The shared part of the platform's COM-style objects: a reference count
// that starts at one and deletes the object at zero, and QueryInterface for
// IUnknown and the interfaces listed.
#pragma once

#include <atomic>

#include "platform/cfb/storage_interfaces.h"

namespace qmdl {

template <class Interface, const IID&... Iids>
class ComObject : public Interface {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || ((iid == Iids) || ...)) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

}  // namespace qmdl
