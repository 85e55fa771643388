// Growable streams and byte arrays held in memory: the shell's memory stream
// (what the framework's COleStreamFile::CreateMemoryStream and the zip nodes
// use) and an in-memory ILockBytes under which a compound file can live.
#pragma once

#include <vector>

#include "platform/cfb/storage_interfaces.h"

namespace qmdl {

// A new stream holding a copy of size bytes at init (none when init is
// null), positioned at its start, with one reference; null when memory runs
// out. Clones share the bytes and keep their own position.
IStream* SHCreateMemStream(const BYTE* init, UINT size);
// The same over bytes that the stream takes as they are, without a copy.
IStream* CreateMemStreamTaking(std::vector<BYTE>&& bytes);

// A growable byte array in memory holding a copy of size bytes at init, with
// one reference. S_OK, E_INVALIDARG or E_OUTOFMEMORY.
HRESULT CreateMemoryLockBytes(const BYTE* init, SIZE_T size, ILockBytes** bytes);

}  // namespace qmdl
