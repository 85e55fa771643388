// IEnumSTATSTG over a snapshot of one storage's elements, taken when the
// enumeration starts; clones share the snapshot and keep their own position.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/cfb/com_object.h"
#include "platform/cfb/storage_interfaces.h"

namespace qmdl::cfb {

struct EnumItem {
    std::u16string name;
    DWORD type;
    ULONGLONG size;
    FILETIME created, modified;
    CLSID clsid;
    DWORD stateBits;
};

class Enumerator final : public ComObject<IEnumSTATSTG, IID_IEnumSTATSTG> {
public:
    explicit Enumerator(std::shared_ptr<const std::vector<EnumItem>> items) : m_items(std::move(items)) {}
    virtual ~Enumerator() = default;

    HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumSTATSTG** clone) override;

private:
    std::shared_ptr<const std::vector<EnumItem>> m_items;
    std::size_t m_position = 0;
};

}  // namespace qmdl::cfb
