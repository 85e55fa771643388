// Reading steps that the tessellation holders share.
#pragma once

#include <memory>
#include <vector>

namespace qmdl {

class CArchive;
class CObArray;
struct CRuntimeClass;
class uoDecalProperties;

// An int count of pairs or records; a negative one is the archive's generic
// exception.
int uoReadPairCount(CArchive& ar);

// An int count, then that many decal records read in place, appended.
void uoReadDecals(CArchive& ar, std::vector<std::unique_ptr<uoDecalProperties>>& decals);

// Every element of a holder's array must be of the class (or null): others
// are deleted, their places set to null, and a file exception (generic cause,
// OS error -1) is raised.
void uoCheckElementsOf(CArchive& ar, CObArray& array, const CRuntimeClass* cls);

}  // namespace qmdl
