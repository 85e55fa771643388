// The answer of a document read, as the reader API passes it to the host.
#pragma once

namespace qmdl {

enum QMXDLReader_FileLoadResult : int {
    QMXDLReader_FileLoad_OK = 0,
    // The display-list version is below 629.
    QMXDLReader_FileLoad_VersionTooOld = 1,
    // The file version is above the latest supported one and the host
    // callback declined to open it.
    QMXDLReader_FileLoad_FutureVersionRefused = 2,
    // The storage cannot be opened or is not valid.
    QMXDLReader_FileLoad_CannotOpenStorage = 3,
    // The file name's extension names no known document kind.
    QMXDLReader_FileLoad_UnknownDocumentType = 4,
    // There is no "DisplayLists" stream in "Contents".
    QMXDLReader_FileLoad_NoDisplayLists = 5,
    // An exception was raised while reading.
    QMXDLReader_FileLoad_ReadError = 6,
    // The restored display lists are empty.
    QMXDLReader_FileLoad_EmptyDocument = 7,
};

}  // namespace qmdl
