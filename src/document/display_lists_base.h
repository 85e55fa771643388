// The display-list containers: what the "DisplayLists" stream of one
// document restores. The base is shared by the part (and library feature),
// assembly and drawing containers.
#pragma once

#include "platform/export.h"

namespace qmdl {

class CDispListsDoc;
class suObArray;

class QMDL_EXPORT CDisplayListsBase {
public:
    enum CDisplayListType { PartDisplayList = 0, AssemblyDisplayList = 1, DrawingDisplayList = 2 };

    explicit CDisplayListsBase(CDispListsDoc* document) : m_document(document) {}
    CDisplayListsBase(const CDisplayListsBase&) = delete;
    CDisplayListsBase& operator=(const CDisplayListsBase&) = delete;
    virtual ~CDisplayListsBase() = default;

    virtual bool IsEmpty() const = 0;
    virtual CDisplayListType GetType() const = 0;
    // Adds every distinct visual-properties object that the container refers
    // to, once, and forgets it: the caller deletes the collected objects.
    virtual void getVisPropsForDelete(suObArray& collected) = 0;

    CDispListsDoc* getDisplayListDoc() const { return m_document; }
    void setDisplayListDoc(CDispListsDoc* document) { m_document = document; }

private:
    CDispListsDoc* m_document;  // the owning document; not owned
};

}  // namespace qmdl
