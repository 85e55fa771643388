/*
 * Answers queries on the container annotations straight from the display item's record, keeping no
 * copy. A constructor that takes an item looks up the record for its kind, and the getters hand
 * that pointer, possibly null, to the shared uoAnnotation helpers, which also deal with a null
 * out-parameter. Since items and records are held as bare pointers, the display list must outlive
 * the annotations. The solid fill is the exception: it keeps no item and answers just its type.
 */
#include "api/annotation_containers.h"

#include "api/annotation_values.h"
#include "display/items/file_properties_item.h"
#include "display/items/geometric_items.h"
#include "display/items/group_item.h"
#include "display/items/table_item.h"

namespace qmdl {

namespace {

// The last code that each kind answers as stored.
constexpr int kLastMassKind = 4;
constexpr int kLastTableType = 5;

}  // namespace

// Centre of mass.

QMXDLAnnotationCenterOfMass::QMXDLAnnotationCenterOfMass(const uoDisplayItem_c* item)
    : m_item(uoAnnotationItem(item, kCentreOfMassKind)),
      m_record(uoAnnotationRecord<uoDisplayCentreOfMass_c>(item, kCentreOfMassKind)) {}

int QMXDLAnnotationCenterOfMass::GetType() { return kCentreOfMassKind; }

int QMXDLAnnotationCenterOfMass::GetKind(int* kind) {
    return uoAnnotationValue(m_record, kind, [](const uoDisplayCentreOfMass_c& r) {
        return uoAnnotationCode(static_cast<long long>(r.massKind), kLastMassKind);
    });
}

int QMXDLAnnotationCenterOfMass::GetPosition(double position[3]) {
    return uoAnnotationPoint(m_record, position, &uoDisplayCentreOfMass_c::position);
}

// File properties.

QMXDLAnnotationFileProperties::QMXDLAnnotationFileProperties(const uoDisplayItem_c* item)
    : m_record24(uoAnnotationRecord<uoDisplayFileProperties_c>(item, kFilePropertiesKind)),
      m_record32(uoAnnotationRecord<uoDisplayFileProperties_c>(item, kFileProperties32Kind)) {
    // Tests the type itself because two kinds are accepted here, where the other constructors pass
    // a single kind to uoAnnotationItem.
    if (item && (item->type == kFilePropertiesKind || item->type == kFileProperties32Kind)) m_item = item;
}

int QMXDLAnnotationFileProperties::GetType() {
    // The type follows the record found, not the item, so it can be 0, where the other containers
    // answer a fixed type.
    if (m_record24) return kFilePropertiesKind;
    return m_record32 ? kFileProperties32Kind : 0;
}

// Group.

QMXDLAnnotationGroup::QMXDLAnnotationGroup(const uoDisplayItem_c* item)
    : m_item(uoAnnotationItem(item, kGroupKind)), m_record(uoAnnotationRecord<uoDisplayGroup_c>(item, kGroupKind)) {}

int QMXDLAnnotationGroup::GetType() { return kGroupKind; }

int QMXDLAnnotationGroup::GetGroupType(int* type) {
    // An unlisted value is no failure: a stored 0 or 3 writes -1 and the call still answers 1. An
    // answer of 0 means no record or a null type.
    return uoAnnotationValue(m_record, type, [](const uoDisplayGroup_c& r) {
        if (r.value1 == 2) return 1;
        if (r.value1 == 1) return 0;
        return -1;
    });
}

// Solid fill.

int QMXDLAnnotationSolidFill::GetType() { return kSolidFillKind; }

// Table.

QMXDLAnnotationTable::QMXDLAnnotationTable(const uoDisplayItem_c* item)
    : m_item(uoAnnotationItem(item, kTableKind)), m_record(uoAnnotationRecord<uoDisplayGTableItem_c>(item, kTableKind)) {}

int QMXDLAnnotationTable::GetType() { return kTableKind; }

int QMXDLAnnotationTable::GetTableType(int* type) {
    return uoAnnotationValue(m_record, type,
                             [](const uoDisplayGTableItem_c& r) { return uoAnnotationCode(r.value2, kLastTableType); });
}

int QMXDLAnnotationTable::GetTitle(QMXDLAPIString& title) {
    return uoAnnotationText(m_record, title, &uoDisplayGTableItem_c::getTableName);
}

int QMXDLAnnotationTable::GetValue(int* value) {
    return uoAnnotationValue(m_record, value, &uoDisplayGTableItem_c::value1);
}

}  // namespace qmdl
