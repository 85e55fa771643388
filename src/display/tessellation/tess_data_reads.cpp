#include "display/tessellation/tess_data_reads.h"

#include <exception>

#include "appearance/decal_properties.h"
#include "framework/archive.h"
#include "framework/collections.h"
#include "framework/exceptions.h"

namespace qmdl {

int uoReadPairCount(CArchive& ar) {
    int n;
    ar >> n;
    if (n < 0) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    return n;
}

void uoReadDecals(CArchive& ar, std::vector<std::unique_ptr<uoDecalProperties>>& decals) {
    // Each decal takes bytes of its own: a count beyond the data ends at the
    // data's end, with the list grown one record at a time.
    for (int n = uoReadPairCount(ar); n > 0; --n) {
        auto decal = std::make_unique<uoDecalProperties>();
        decal->restore(ar);
        decals.push_back(std::move(decal));
    }
}

void uoCheckElementsOf(CArchive& ar, CObArray& array, const CRuntimeClass* cls, uoReleasedObjects& released) {
    bool foreign = false;
    for (int i = 0; i < array.GetSize(); ++i) {
        CObject*& element = array.ElementAt(i);
        if (element && !element->IsKindOf(cls)) {
            released.emplace_back(element);
            element = nullptr;
            foreign = true;
        }
    }
    if (foreign) AfxThrowFileException(CFileException::genericException, -1, ar.m_strFileName);
}

uoForeignElementsGuard::uoForeignElementsGuard(CObArray& array, const CRuntimeClass* cls, uoReleasedObjects& released)
    : m_array(array), m_cls(cls), m_released(released), m_exceptions(std::uncaught_exceptions()) {}

uoForeignElementsGuard::~uoForeignElementsGuard() {
    if (std::uncaught_exceptions() <= m_exceptions) return;
    for (int i = 0; i < m_array.GetSize(); ++i) {
        CObject*& element = m_array.ElementAt(i);
        if (!element || element->IsKindOf(m_cls)) continue;
        CObject* foreign = element;
        element = nullptr;
        try {
            m_released.emplace_back(foreign);
        } catch (...) {
            // Reading has ended: nothing names the object any more.
            delete foreign;
        }
    }
}

}  // namespace qmdl
