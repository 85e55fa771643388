#include "document/drwg_display_lists.h"

#include "display/buckets/bucket.h"
#include "display/assembly/view_bucket.h"
#include "document/component_property.h"

namespace qmdl {

namespace {

// Lists of a view bucket's graphics that a perspective view bakes in.
constexpr int kFirstBakedList = 1;
constexpr int kLastBakedList = 11;
// The lists the shadable test looks at.
constexpr int kShadedList = 5;
constexpr int kWireList = 6;
// The half turn of the perspective bake, as the views store it (not the
// nearest double to pi).
constexpr double kHalfTurn = 3.1415926535898;

// Every point of every polyline of the lists a perspective view bakes in.
template <class F>
void ForEachBakedPoint(gcBucket_c& bucket, F&& f) {
    for (int list = kFirstBakedList; list <= kLastBakedList; ++list)
        for (gcBucketPoly_c& poly : bucket.getList(list)) {
            mgPoint_c* points = poly.getPointList();
            const int n = poly.getPointCount();
            for (int k = 0; k < n; ++k) f(points[k]);
        }
}

}  // namespace

CDrwgDisplayLists::Sheet::Sheet() : bucket(std::make_unique<uiViewBucket_c>()) {}

CDrwgDisplayLists::Sheet::~Sheet() = default;

CDrwgDisplayLists::uiView_c::uiView_c() = default;

CDrwgDisplayLists::uiView_c::~uiView_c() {
    delete m_bucket;
    for (auto& [key, holder] : m_componentProperties) delete holder;
    m_objects.DeleteAll();
}

int CDrwgDisplayLists::uiView_c::getValue(int number) const {
    const int values[] = {m_value0, m_value1, m_value2, m_value3, m_value4, m_value5, m_value6};
    return number >= 0 && number <= 6 ? values[number] : 0;
}

void CDrwgDisplayLists::uiView_c::ApplyTransform(gcBucket_c& bucket, const mgXform_c& X) {
    ForEachBakedPoint(bucket, [&X](mgPoint_c& p) { p *= X; });
}

bool CDrwgDisplayLists::uiView_c::PreApplyTransforms() {
    const double s = m_perspectiveScale;
    if (!(s > 0.0)) return false;
    const mgXform_c& T = m_viewXform;
    mgPoint_c c = m_box.sphCenter();
    c *= T;
    const double d = 2.0 * m_box.sphRadius() * T.scaling();
    const double e = s * d;
    c.set_z(c.z() + e + d / 2.0);

    mgXform_c X = mg_RotateXform(kHalfTurn, mgUnitVector_c::zAxis());
    X.addPerspectiveInfo(mgPerspInfo_c(-c.x(), -c.y(), c.z(), e));
    // Points move by T, then X, then by the translation by -shift, where
    // shift = (-2 c.x, -2 c.y, 0).
    const mgVector_c back(2.0 * c.x(), 2.0 * c.y(), 0.0);
    if (m_bucket && m_bucket->getBucket()) {
        ForEachBakedPoint(*m_bucket->getBucket(), [&](mgPoint_c& p) {
            p *= T;
            p *= X;
            p += back;
        });
    }
    m_perspectiveScale = 0.0;
    m_viewXform = mgXform_c();
    return true;
}

bool CDrwgDisplayLists::uiView_c::is_shadable_gcbucket(const gcBucket_c* bucket) {
    return bucket && bucket->getList(kWireList).IsEmpty() && !bucket->getList(kShadedList).IsEmpty();
}

bool CDrwgDisplayLists::uiView_c::is_shadable_uibucket(const uiViewBucket_c* bucket) {
    return bucket && is_shadable_gcbucket(bucket->getBucket());
}

bool CDrwgDisplayLists::uiView_c::is_shadable_bucket() const {
    if (!m_bucket) return false;
    bool shadable = is_shadable_uibucket(m_bucket);
    if (const std::vector<uiViewBucket_c*>* subs = m_bucket->getSubBuckets())
        for (const uiViewBucket_c* sub : *subs) shadable = shadable && is_shadable_uibucket(sub);
    return shadable;
}

CDrwgDisplayLists::CDrwgDisplayLists(CDispListsDoc* document) : CDisplayListsBase(document) {}

CDrwgDisplayLists::~CDrwgDisplayLists() {
    // Everything below may point at the visual properties: they go last,
    // each once, whoever recorded them.
    suCollectedObjects visProps;
    try {
        collectOwnVisProps(visProps);
        for (CDisplayListsBase* model : m_models)
            if (model) model->getVisPropsForDelete(visProps);
        for (auto& model : m_skippedModels) model->getVisPropsForDelete(visProps);
    } catch (...) {
        // Out of memory while collecting: what was collected is freed, the
        // rest goes with the models.
    }
    m_sheets.clear();
    m_views.clear();
    for (CDisplayListsBase* model : m_models) delete model;
    m_models.clear();
    m_skippedModels.clear();
    m_spareBuckets.clear();
    visProps.deleteAll();
}

const CDrwgDisplayLists::Sheet* CDrwgDisplayLists::getSheet(int i) const {
    return i >= 0 && i < getNumSheets() ? m_sheets[static_cast<std::size_t>(i)].get() : nullptr;
}

CDrwgDisplayLists::uiView_c* CDrwgDisplayLists::getView(int i) const {
    return i >= 0 && i < getNumViews() ? m_views[static_cast<std::size_t>(i)].get() : nullptr;
}

int CDrwgDisplayLists::getViewValue1(int view) const {
    return view >= 0 && static_cast<std::size_t>(view) < m_viewValues1.size() ? m_viewValues1[view] : 0;
}

int CDrwgDisplayLists::getViewValue2(int view) const {
    return view >= 0 && static_cast<std::size_t>(view) < m_viewValues2.size() ? m_viewValues2[view] : -1;
}

const std::set<CString>& CDrwgDisplayLists::getViewNameSet(int view) const {
    static const std::set<CString> kNone;
    return view >= 0 && static_cast<std::size_t>(view) < m_viewNameSets.size() ? m_viewNameSets[view] : kNone;
}

const std::vector<int>& CDrwgDisplayLists::getViewIdList(int view) const {
    static const std::vector<int> kNone;
    return view >= 0 && static_cast<std::size_t>(view) < m_viewIdLists.size() ? m_viewIdLists[view] : kNone;
}

CDisplayListsBase* CDrwgDisplayLists::getModel(int i) const {
    return i >= 0 && i < getNumModels() ? m_models[static_cast<std::size_t>(i)] : nullptr;
}

CString CDrwgDisplayLists::getModelPath(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < m_modelPaths.size() ? m_modelPaths[i] : CString();
}

}  // namespace qmdl
