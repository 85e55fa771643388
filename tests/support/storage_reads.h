// Reads through the structured-storage interfaces for tests: whole streams,
// element names, the whole tree of a compound file, and Python's olefile
// listing of one. They report a test failure on error and go on with what
// they have.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "platform/cfb/storage_interfaces.h"

namespace qmdl::test {

using fixtures::Bytes;

Bytes ReadAll(IStream* stream);
Bytes ReadStream(IStorage* storage, const std::u16string& name);
// Element names in enumeration order.
std::vector<std::u16string> ElementNames(IStorage* storage);

// Every node of file: streams with their bytes, storages (ending in '/')
// with none.
std::map<std::string, Bytes> ReadCompoundFile(const std::string& file);

// Python's olefile listing of file: one line "path<TAB>size" per stream and
// "path/" per storage, sorted; empty with a skip reason when olefile is
// missing.
bool HaveOlefile();
std::string OlefileListing(const std::string& file);

}  // namespace qmdl::test
