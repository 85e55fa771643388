// The container annotation kinds: centres of mass, file properties, groups,
// solid fills and tables. Each is a node whose children the tree's builder
// gives it; it reads its display item's record in place.
//
// Every operation answers 1 when the annotation has its record (the values
// are written) and 0, writing nothing, when it has none or an out-parameter
// is null. Points are written into double[3] as x, y, z.
#pragma once

#include "api/annotation_node.h"
#include "api/api_string.h"
#include "platform/export.h"

namespace qmdl {

class uoDisplayItem_c;
struct uoDisplayCentreOfMass_c;
struct uoDisplayFileProperties_c;
struct uoDisplayGTableItem_c;
struct uoDisplayGroup_c;

// Type 33.
class QMDL_EXPORT QMXIDLAnnotationCenterOfMass : public virtual QMXIDLAnnotationNode {
public:
    // 0 to 4 as stored, any other -1.
    virtual int GetKind(int* kind) = 0;
    virtual int GetPosition(double position[3]) = 0;
};

// Types 24 and 32.
class QMDL_EXPORT QMXIDLAnnotationFileProperties : public virtual QMXIDLAnnotationNode {};

// Type 29.
class QMDL_EXPORT QMXIDLAnnotationGroup : public virtual QMXIDLAnnotationNode {
public:
    // From the record's second int: 2 gives 1, 1 gives 0, any other -1.
    virtual int GetGroupType(int* type) = 0;
};

// Type 16: made for a solid-fill item, which holds no record.
class QMDL_EXPORT QMXIDLAnnotationSolidFill : public virtual QMXIDLAnnotationNode {};

// Type 23.
class QMDL_EXPORT QMXIDLAnnotationTable : public virtual QMXIDLAnnotationNode {
public:
    // 0 to 5 as stored, any other -1.
    virtual int GetTableType(int* type) = 0;
    virtual int GetTitle(QMXDLAPIString& title) = 0;
    virtual int GetValue(int* value) = 0;
};

class QMDL_EXPORT QMXDLAnnotationCenterOfMass final : public QMXIDLAnnotationCenterOfMass,
                                                      public QMXDLAnnotationNode {
public:
    explicit QMXDLAnnotationCenterOfMass(const uoDisplayItem_c* item);
    int GetType() override;
    int GetKind(int* kind) override;
    int GetPosition(double position[3]) override;

    // The item it was made for, or null when the item was not of its kind.
    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayCentreOfMass_c* m_record = nullptr;
};

class QMDL_EXPORT QMXDLAnnotationFileProperties final : public QMXIDLAnnotationFileProperties,
                                                        public QMXDLAnnotationNode {
public:
    explicit QMXDLAnnotationFileProperties(const uoDisplayItem_c* item);
    // The accepted type (24 or 32); 0 without a record.
    int GetType() override;

    // The item it was made for, or null when the item was not of its kind.
    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayFileProperties_c* m_record24 = nullptr;
    const uoDisplayFileProperties_c* m_record32 = nullptr;
};

class QMDL_EXPORT QMXDLAnnotationGroup final : public QMXIDLAnnotationGroup, public QMXDLAnnotationNode {
public:
    explicit QMXDLAnnotationGroup(const uoDisplayItem_c* item);
    int GetType() override;
    int GetGroupType(int* type) override;

    // The item it was made for, or null when the item was not of its kind.
    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayGroup_c* m_record = nullptr;
};

class QMDL_EXPORT QMXDLAnnotationSolidFill final : public QMXIDLAnnotationSolidFill, public QMXDLAnnotationNode {
public:
    int GetType() override;
};

class QMDL_EXPORT QMXDLAnnotationTable final : public QMXIDLAnnotationTable, public QMXDLAnnotationNode {
public:
    explicit QMXDLAnnotationTable(const uoDisplayItem_c* item);
    int GetType() override;
    int GetTableType(int* type) override;
    int GetTitle(QMXDLAPIString& title) override;
    int GetValue(int* value) override;

    // The item it was made for, or null when the item was not of its kind.
    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayGTableItem_c* m_record = nullptr;
};

}  // namespace qmdl
