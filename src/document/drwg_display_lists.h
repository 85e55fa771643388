// The container of a drawing document: its sheets, its views (each with a
// view bucket of line graphics and display items), the display lists of the
// models its views show, and the per-view tables that tie views to models.
// CDispListsDoc::iRestoreDrawingDisplayLists fills it.
//
// Visual properties read anywhere in the drawing (view buckets, embedded
// model copies) are recorded in the container's one collection and deleted
// once, after the views, sheets and models that point at them.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "document/display_lists_base.h"
#include "foundation/geometry/bbox.h"
#include "foundation/geometry/vector.h"
#include "foundation/geometry/xform.h"
#include "foundation/object_array.h"
#include "framework/cstring.h"
#include "platform/export.h"

namespace qmdl {

class gcBucket_c;
class moComponentPropertyHolder;
class uiViewBucket_c;

class QMDL_EXPORT CDrwgDisplayLists : public CDisplayListsBase {
public:
    // One sheet: its values, its name and the view bucket of its display
    // items.
    struct Sheet {
        Sheet();
        ~Sheet();
        Sheet(const Sheet&) = delete;
        Sheet& operator=(const Sheet&) = delete;

        double valueX = 0.0;
        double valueY = 0.0;
        CString name;
        int valueA = 1;
        std::unique_ptr<uiViewBucket_c> bucket;
        int valueB = 1;
    };

    class QMDL_EXPORT uiView_c {
    public:
        uiView_c();
        // Deletes the bucket and the component properties.
        ~uiView_c();
        uiView_c(const uiView_c&) = delete;
        uiView_c& operator=(const uiView_c&) = delete;

        // Bakes a perspective view into its graphics: every point of lists
        // 1 to 11 of the bucket is mapped by the view transform and the
        // view's perspective camera, then the perspective scale becomes 0
        // and the view transform the identity. False (nothing changes) when
        // the view is not a perspective view (scale not above 0).
        bool PreApplyTransforms();
        // Every point of lists 1 to 11 of bucket multiplied by X in place.
        static void ApplyTransform(gcBucket_c& bucket, const mgXform_c& X);

        // Whether the view's graphics can be shaded: its bucket holds
        // polylines in list 5 and none in list 6, and so does every
        // sub-bucket. False without a bucket.
        bool is_shadable_bucket() const;

        const mgXform_c& getViewXform() const { return m_viewXform; }
        const mgXform_c& getSecondXform() const { return m_secondXform; }
        // Values 0 to 6 by their number (0 for other numbers).
        int getValue(int number) const;
        uiViewBucket_c* getBucket() const { return m_bucket; }
        const mgBBox_c& getBox() const { return m_box; }
        double getPerspectiveScale() const { return m_perspectiveScale; }
        const suObArray& getObjects() const { return m_objects; }
        int getFlagByte() const { return m_flagByte; }
        const std::vector<mgPoint_c>& getPoints() const { return m_points; }
        const std::vector<std::vector<mgPoint_c>>& getPointSets() const { return m_pointSets; }
        const std::vector<mgVector_c>& getVectors() const { return m_vectors; }
        const std::map<int, moComponentPropertyHolder*>& getComponentProperties() const {
            return m_componentProperties;
        }

    private:
        friend class CDispListsDoc;  // the drawing restore reads the view

        static bool is_shadable_uibucket(const uiViewBucket_c* bucket);
        static bool is_shadable_gcbucket(const gcBucket_c* bucket);

        mgXform_c m_viewXform;
        mgXform_c m_secondXform;
        int m_value0 = 0;
        int m_value1 = -1;
        int m_value2 = 0;
        int m_value3 = 0;
        int m_value4 = 0;
        int m_value5 = 0;
        int m_value6 = -1;
        // Owned: a VBLists bucket handed over, or a bucket read with the view.
        uiViewBucket_c* m_bucket = nullptr;
        mgBBox_c m_box;
        double m_perspectiveScale = -1.0;
        suObArray m_objects;
        int m_flagByte = 0;
        std::vector<mgPoint_c> m_points;
        std::vector<std::vector<mgPoint_c>> m_pointSets;
        std::vector<mgVector_c> m_vectors;
        std::map<int, moComponentPropertyHolder*> m_componentProperties;  // owned
    };

    explicit CDrwgDisplayLists(CDispListsDoc* document);
    // Deletes the sheets, the views, then the model lists, and last every
    // visual-properties object collected from all of them, once.
    ~CDrwgDisplayLists() override;

    // True when there are no views and no sheets.
    bool IsEmpty() const override { return m_views.empty() && m_sheets.empty(); }
    CDisplayListType GetType() const override { return DrawingDisplayList; }
    // Does nothing: the drawing deletes its own visual properties.
    void getVisPropsForDelete(suCollectedObjects&) override {}

    int getNumSheets() const { return static_cast<int>(m_sheets.size()); }
    // Null for an index out of range.
    const Sheet* getSheet(int i) const;
    int getActiveSheet() const { return m_activeSheet; }
    int getNumViews() const { return static_cast<int>(m_views.size()); }
    uiView_c* getView(int i) const;
    const std::vector<UINT>& getIdList() const { return m_idList; }

    // The per-view tables, one entry per view of the referenced-model
    // section (from 3946 one per VBLists bucket). A view without an entry
    // answers the default: 0, -1, an empty set, an empty list.
    int getNumViewEntries() const { return static_cast<int>(m_viewValues1.size()); }
    int getViewValue1(int view) const;
    int getViewValue2(int view) const;
    const std::set<CString>& getViewNameSet(int view) const;
    const std::vector<int>& getViewIdList(int view) const;

    // The display lists of the referenced models in reading order; entries
    // may be null (a model not opened or not found).
    int getNumModels() const { return static_cast<int>(m_models.size()); }
    CDisplayListsBase* getModel(int i) const;
    // The path the drawing names model i by (empty for an index out of
    // range).
    CString getModelPath(int i) const;

private:
    friend class CDispListsDoc;  // the drawing restore fills the container

    // A model entry still to be opened through a nested read.
    struct PendingModel {
        std::size_t index;  // in m_models
        CString path;
    };

    std::vector<std::unique_ptr<Sheet>> m_sheets;
    int m_activeSheet = -1;
    std::vector<std::unique_ptr<uiView_c>> m_views;
    std::vector<UINT> m_idList;
    std::vector<int> m_viewValues1;
    std::vector<int> m_viewValues2;
    std::vector<std::set<CString>> m_viewNameSets;
    std::vector<std::vector<int>> m_viewIdLists;
    std::vector<CDisplayListsBase*> m_models;  // owned; entries may be null
    std::vector<CString> m_modelPaths;         // one per entry of m_models
    // Buckets read from "VBLists" that no view took, and embedded copies of
    // external models: kept until the drawing goes, since the archive that
    // read them may still name them while it reads.
    std::vector<std::unique_ptr<uiViewBucket_c>> m_spareBuckets;
    std::size_t m_vbListsBuckets = 0;  // how many of them "VBLists" held
    std::vector<std::unique_ptr<CDisplayListsBase>> m_skippedModels;
    std::vector<PendingModel> m_pendingModels;
};

}  // namespace qmdl
