// Reading steps that the tessellation holders share.
#pragma once

#include <memory>
#include <vector>

namespace qmdl {

class CArchive;
class CObArray;
class CObject;
struct CRuntimeClass;
class uoDecalProperties;

// An int count of pairs or records; a negative one is the archive's generic
// exception.
int uoReadPairCount(CArchive& ar);

// An int count, then that many decal records read in place, appended.
void uoReadDecals(CArchive& ar, std::vector<std::unique_ptr<uoDecalProperties>>& decals);

// Objects a holder took from the archive and no longer holds (a replaced
// entry, a refused element): kept alive until the holder goes, since the
// archive's table still names them while it reads.
using uoReleasedObjects = std::vector<std::unique_ptr<CObject>>;

// Every element of a holder's array must be of the class (or null): others
// leave the array for released, their places set to null, and a file
// exception (generic cause, OS error -1) is raised.
void uoCheckElementsOf(CArchive& ar, CObArray& array, const CRuntimeClass* cls, uoReleasedObjects& released);

// The same release, without the exception, when a holder's read ends by an
// exception before its check: an element of another class read before the
// failure never stays where a body or a face is expected.
class uoForeignElementsGuard {
public:
    uoForeignElementsGuard(CObArray& array, const CRuntimeClass* cls, uoReleasedObjects& released);
    ~uoForeignElementsGuard();
    uoForeignElementsGuard(const uoForeignElementsGuard&) = delete;
    uoForeignElementsGuard& operator=(const uoForeignElementsGuard&) = delete;

private:
    CObArray& m_array;
    const CRuntimeClass* m_cls;
    uoReleasedObjects& m_released;
    int m_exceptions;
};

}  // namespace qmdl
