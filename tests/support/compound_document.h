// Compound files for the storage tests, written through the platform's
// structured-storage interfaces from a list of nodes named by '/' paths
// ("Contents/DisplayLists"; a path ending in '/' is a storage), and the
// storage tree read back the same way.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace qmdl {
class CArchive;
}

namespace qmdl::test {

struct NodeSpec {
    std::string path;
    Bytes data;
};

// Creates (or replaces) file with the nodes, in the given order.
void WriteCompoundFile(const std::string& file, const std::vector<NodeSpec>& nodes);

// Every node of file: streams with their bytes, storages (ending in '/')
// with none.
std::map<std::string, Bytes> ReadCompoundFile(const std::string& file);

// Python's olefile listing of file: one line "path<TAB>size" per stream and
// "path/" per storage, sorted; empty with a skip reason when olefile is
// missing.
bool HaveOlefile();
std::string OlefileListing(const std::string& file);

// Every byte that a loading archive still delivers.
Bytes DrainArchive(CArchive* archive);

// The bytes of an archive whose only content is the given text in the
// archive's wide string form.
Bytes ArchivedText(const std::u16string& text);

}  // namespace qmdl::test
