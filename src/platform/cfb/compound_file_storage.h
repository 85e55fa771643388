// IStorage, IStream and IEnumSTATSTG over the compound-file engine's tree:
// the root storage of a file here; the storage objects in the .cpp, the
// streams in compound_file_stream.h, the enumerators in
// compound_file_enumerator.h.
//
// Every interface object of one file shares a context
// (compound_file_context.h): the byte array, the
// parsed image and the stream contents in use. A direct storage changes the
// tree it shares with its parent; a transacted one works on a copy (stream
// contents are shared and copied on write) that Commit hands to its parent,
// or, for the root, writes as a complete new image. A direct root writes
// its changes when it is committed or finally released.
#pragma once

#include <string>

#include "platform/cfb/storage_interfaces.h"

namespace qmdl::cfb {

class FileLockBytes;

struct RootOptions {
    std::u16string name;       // what Stat answers for the root
    FileLockBytes* file = nullptr;  // the file opened by path, when the bytes are one
    bool deleteOnRelease = false;   // remove the file when the root goes
};

// A root over the compound file in bytes (one reference is taken).
HRESULT OpenRootStorage(ILockBytes* bytes, const RootOptions& options, DWORD mode, IStorage** storage);
// Writes an empty compound file with sectors of sectorSize bytes into bytes
// and answers its root.
HRESULT CreateRootStorage(ILockBytes* bytes, const RootOptions& options, DWORD mode, ULONG sectorSize,
                          IStorage** storage);

}  // namespace qmdl::cfb
