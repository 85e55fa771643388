// The builder of the annotation tree: turns a display-item list into
// annotations, grouping items into nesting and attribute items (line
// attributes, fonts, pens) into references that the next texts and lines
// hold.
#include <memory>
#include <type_traits>

#include "api/annotation_containers.h"
#include "api/annotation_geometry.h"
#include "api/annotation_texts.h"
#include "api/annotation_values.h"
#include "api/document.h"
#include "display/items/dyn_list.h"

namespace qmdl {

namespace {

// The display-item types that make no annotation but steer the builder.
enum : int {
    kEndOfParent = 17,
    kMakeLastParent = 25,
    kEndOfParent26 = 26,
    kEndOfParent30 = 30,
    kTextFlagOn = 106,
    kTextFlagOff = 107,
    kMakeLastParent109 = 109,
    kEndOfParent110 = 110,
};

class AnnotationBuilder {
public:
    explicit AnnotationBuilder(QMXDLAnnotationNode& parent) : m_listParent(parent), m_parent(&parent) {}

    void add(const uoDisplayItem_c& item) {
        switch (item.type) {
        case kPointKind: return made(std::make_unique<QMXDLAnnotationPoint>(&item));
        case kArcKind:
        case kArc3DKind: return made(std::make_unique<QMXDLAnnotationArc>(&item));
        case kEllipseKind: return made(std::make_unique<QMXDLAnnotationEllipse>(&item));
        case kLineKind:
        case kLine3DKind: return made(std::make_unique<QMXDLAnnotationLine>(&item, m_pen));
        case kPolylineKind: return made(std::make_unique<QMXDLAnnotationPolyLine>(&item));
        case kPolygonKind: return made(std::make_unique<QMXDLAnnotationPolygon>(&item));
        case kSketchTextKind: return made(std::make_unique<QMXDLAnnotationSketchText>(&item));
        case kLineAttributesKind: m_lineAttributes = &item; return;
        case kFontKind: m_font = &item; return;
        case kStringKind:
            if (m_lastText) m_lastText->attachString(&item, m_font, m_lineAttributes);
            return;
        case kPenKind: m_pen = &item; return;
        case kParabolaKind: return made(std::make_unique<QMXDLAnnotationParabola>(&item));
        case kSolidFillKind:
            m_nextBecomesParent = true;
            return made(std::make_unique<QMXDLAnnotationSolidFill>());
        case kEndOfParent:
        case kEndOfParent26:
        case kEndOfParent30:
        case kEndOfParent110: m_parent = &m_listParent; return;
        case kTextKind: return made(std::make_unique<QMXDLAnnotationText>(&item, m_font, m_lineAttributes, m_textFlag));
        case kSymbolKind: return made(std::make_unique<QMXDLAnnotationSymbol>(&item));
        case kTableKind: return made(std::make_unique<QMXDLAnnotationTable>(&item));
        case kFilePropertiesKind:
        case kFileProperties32Kind: return made(std::make_unique<QMXDLAnnotationFileProperties>(&item));
        case kMakeLastParent:
        case kMakeLastParent109:
            // Only a container can take children: after a leaf, or before
            // any annotation, the parent stays.
            if (m_lastNode) m_parent = m_lastNode;
            return;
        case kGroupKind:
            m_nextBecomesParent = true;
            return made(std::make_unique<QMXDLAnnotationGroup>(&item));
        case kCentreOfMassKind: return made(std::make_unique<QMXDLAnnotationCenterOfMass>(&item));
        case kArrowHeadKind: return made(std::make_unique<QMXDLAnnotationArrowHead>(&item));
        case kTriangleKind: return made(std::make_unique<QMXDLAnnotationTriangle>(&item));
        case kTextFlagOn: m_textFlag = 1; return;
        case kTextFlagOff: m_textFlag = 0; return;
        default: return;
        }
    }

private:
    // A leaf or a container made for the item: added to the current parent,
    // it is the last annotation made.
    template <class A>
    void made(std::unique_ptr<A> annotation) {
        A* added = annotation.get();
        m_parent->addChild(std::move(annotation));
        if constexpr (std::is_base_of_v<QMXDLAnnotationNode, A>) {
            m_lastNode = added;
            if (m_nextBecomesParent) m_parent = added;
        } else {
            m_lastNode = nullptr;
        }
        if constexpr (std::is_same_v<A, QMXDLAnnotationText>) m_lastText = added;
        else m_lastText = nullptr;
        m_nextBecomesParent = false;
    }

    QMXDLAnnotationNode& m_listParent;
    QMXDLAnnotationNode* m_parent;
    // The last annotation made, when it is a container or a text.
    QMXDLAnnotationNode* m_lastNode = nullptr;
    QMXDLAnnotationText* m_lastText = nullptr;
    // The most recent attribute items, kept for the whole list.
    const uoDisplayItem_c* m_lineAttributes = nullptr;
    const uoDisplayItem_c* m_font = nullptr;
    const uoDisplayItem_c* m_pen = nullptr;
    bool m_nextBecomesParent = false;
    int m_textFlag = 0;
};

}  // namespace

void QMXDLDocument::BuildAnnotations(const suDynList* list, QMXDLAnnotationNode* parent) {
    if (!list || !parent) return;
    AnnotationBuilder builder(*parent);
    for (const uoDisplayItem_c& item : *list) builder.add(item);
}

}  // namespace qmdl
