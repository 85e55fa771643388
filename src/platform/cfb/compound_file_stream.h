// IStream over one stream node of a compound file's tree. Contents still in
// the file are read from it; the first write gives the stream a private copy
// in memory (copy on write), so that other versions of the tree keep theirs.
#pragma once

#include <memory>

#include "platform/cfb/com_object.h"
#include "platform/cfb/compound_file.h"
#include "platform/cfb/compound_file_context.h"
#include "platform/cfb/storage_interfaces.h"

namespace qmdl::cfb {

class Stream final : public ComObject<IStream, IID_ISequentialStream, IID_IStream> {
public:
    Stream(std::shared_ptr<Context> context, IStorage* parent, std::shared_ptr<Node> node, DWORD mode);
    virtual ~Stream();

    HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT Write(const void* data, ULONG count, ULONG* written) override;
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
    HRESULT SetSize(ULARGE_INTEGER size) override;
    HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override;
    HRESULT Commit(DWORD) override { return m_node->detached ? STG_E_REVERTED : S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG* statstg, DWORD statFlag) override;
    HRESULT Clone(IStream** clone) override;

private:
    HRESULT Writable();
    static HRESULT Resize(Content& c, ULONGLONG size);

    std::shared_ptr<Context> m_context;
    IStorage* m_parent;  // held open while the stream lives
    std::shared_ptr<Node> m_node;
    DWORD m_mode;
    ULONGLONG m_position = 0;
};

}  // namespace qmdl::cfb
