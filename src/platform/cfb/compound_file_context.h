// What the storage, stream and enumerator objects of one compound file
// share: the byte array, the parsed image, the stream contents in use, and
// the commit that writes a tree back; and the checks of their access modes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cfb/compound_file.h"
#include "platform/cfb/compound_file_storage.h"
#include "platform/cfb/storage_interfaces.h"

namespace qmdl::cfb {

inline constexpr DWORD kAccessMask = 3;
inline constexpr DWORD kShareMask = 0x70;

inline bool WantsWrite(DWORD mode) { return (mode & kAccessMask) != STGM_READ; }
inline bool ValidAccess(DWORD mode) { return (mode & kAccessMask) != 3; }

// Stream contents shared by the objects of one file, the byte array they
// come from, and the commit that writes them.
class Context {
public:
    Context(ILockBytes* bytes, const RootOptions& options, std::shared_ptr<Image> image);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const std::u16string& name() const { return m_name; }
    ULONGLONG maxStreamBytes() const { return m_sectorSize == 512 ? 0xFFFFFFFFull : ULONGLONG{1} << 40; }

    void Track(const std::shared_ptr<Content>& content) {
        if (m_contents.size() >= 2 * m_liveAtPrune + 64) {
            std::erase_if(m_contents, [](const std::weak_ptr<Content>& w) { return w.expired(); });
            m_liveAtPrune = m_contents.size();
        }
        m_contents.push_back(content);
    }
    void Changed() { ++m_changes; }
    bool Dirty() const { return m_changes != m_written; }
    void MarkClean() { m_changes = m_written; }

    // Writes root as the file's new image. beforeInstall runs once the new
    // image is complete and before the old one is replaced.
    HRESULT WriteTree(const Node& root, const std::function<void()>& beforeInstall);

private:
    HRESULT Materialize(Content& content);

    ILockBytes* m_bytes;
    FileLockBytes* m_file;
    std::u16string m_name;
    bool m_deleteOnRelease;
    std::string m_deletePath;
    std::shared_ptr<Image> m_image;
    ULONG m_sectorSize;
    std::vector<std::weak_ptr<Content>> m_contents;
    std::size_t m_liveAtPrune = 0;
    ULONGLONG m_changes = 0;
    ULONGLONG m_written = 0;
};

}  // namespace qmdl::cfb
