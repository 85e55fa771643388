// IEnumSTATSTG over a snapshot of one storage's elements, taken when the
// enumeration starts; clones share the snapshot and keep their own position.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cfb/com_object.h"
#include "platform/cfb/storage_interfaces.h"

namespace qmdl::cfb {

struct EnumItem {
    std::size_t nameAt;  // the name's units in the snapshot's names
    std::size_t nameUnits;
    DWORD type;
    ULONGLONG size;
    FILETIME created, modified;
    CLSID clsid;
    DWORD stateBits;
};

// The elements, with their names in one string rather than one each.
struct EnumSnapshot {
    std::vector<EnumItem> items;
    std::u16string names;
    std::size_t size() const { return items.size(); }
    std::u16string_view name(const EnumItem& item) const { return std::u16string_view(names).substr(item.nameAt, item.nameUnits); }
};

class Enumerator final : public ComObject<IEnumSTATSTG, IID_IEnumSTATSTG> {
public:
    explicit Enumerator(std::shared_ptr<const EnumSnapshot> items) : m_items(std::move(items)) {}
    virtual ~Enumerator() = default;

    HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumSTATSTG** clone) override;

private:
    std::shared_ptr<const EnumSnapshot> m_items;
    std::size_t m_position = 0;
};

}  // namespace qmdl::cfb
