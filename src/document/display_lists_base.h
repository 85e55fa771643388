// The display-list containers: what the "DisplayLists" stream of one
// document restores. The base is shared by the part (and library feature),
// assembly and drawing containers; the document's restore fills it.
//
// Visual properties are shared between the container, its model data and
// its set objects through back-references: everything that the container's
// restore reads is recorded in the container's one collection (see
// display/shared_visual_properties.h), and the container deletes each
// object once, after everything that refers to it.
#pragma once

#include <memory>

#include "display/collected_objects.h"
#include "foundation/geometry/bbox.h"
#include "foundation/geometry/xform.h"
#include "foundation/object_array.h"
#include "platform/export.h"

namespace qmdl {

class CDispListsDoc;
class moVisualProperties_c;
class qmScene_c;
class suDynList;
class uiLayerMgr_c;
class uiLineFontMgr_c;

class QMDL_EXPORT CDisplayListsBase {
public:
    enum CDisplayListType { PartDisplayList = 0, AssemblyDisplayList = 1, DrawingDisplayList = 2 };

    explicit CDisplayListsBase(CDispListsDoc* document);
    CDisplayListsBase(const CDisplayListsBase&) = delete;
    CDisplayListsBase& operator=(const CDisplayListsBase&) = delete;
    // Deletes the object array with its objects, the line-font manager, the
    // set objects, the display-item lists, the scene, and last the visual
    // properties collected (never the layer manager).
    virtual ~CDisplayListsBase();

    virtual bool IsEmpty() const = 0;
    virtual CDisplayListType GetType() const = 0;
    // Adds every distinct visual-properties object that the container refers
    // to, once, and forgets it: the caller deletes the collected objects.
    virtual void getVisPropsForDelete(suCollectedObjects& collected) = 0;

    CDispListsDoc* getDisplayListDoc() const { return m_document; }
    void setDisplayListDoc(CDispListsDoc* document) { m_document = document; }

    // Null when the file stored none.
    suObArray* getObjectArray() const { return m_objectArray.get(); }
    moVisualProperties_c* getVisualProperties() const { return m_visualProperties; }
    uiLineFontMgr_c* getLineFontMgr() const { return m_lineFontMgr.get(); }
    uiLayerMgr_c* getLayerMgr() const { return m_layerMgr; }
    // One object per display-list set (null for a null reference).
    const suObArray& getSetObjects() const { return m_setObjects; }
    // The display-item lists, suDynList each, one per set.
    const suObArray& getDisplayItemLists() const { return m_displayItemLists; }
    int getNumDisplayItemLists() const { return m_displayItemLists.GetSize(); }
    suDynList* getDisplayItemList(int i) const;
    // The view transforms of the last set read.
    const mgXform_c& getXform1() const { return m_xform1; }
    const mgXform_c& getXform2() const { return m_xform2; }
    const mgBBox_c& getBBox() const { return m_box; }
    qmScene_c* getScene() const { return m_scene.get(); }

protected:
    // The container's own visual properties and everything its restore
    // recorded, then forgets them.
    void collectOwnVisProps(suCollectedObjects& collected);

    std::unique_ptr<suObArray> m_objectArray;
    moVisualProperties_c* m_visualProperties = nullptr;  // in m_readVisProps
    std::unique_ptr<uiLineFontMgr_c> m_lineFontMgr;
    uiLayerMgr_c* m_layerMgr = nullptr;  // the document deletes it
    suObArray m_setObjects;
    suObArray m_displayItemLists;
    mgXform_c m_xform1;
    mgXform_c m_xform2;
    mgBBox_c m_box;
    std::unique_ptr<qmScene_c> m_scene;
    // Every visual-properties object read while the container was restored.
    suCollectedObjects m_readVisProps;

private:
    friend class CDispListsDoc;  // the restore fills the container

    CDispListsDoc* m_document;  // the owning document; not owned
};

}  // namespace qmdl
