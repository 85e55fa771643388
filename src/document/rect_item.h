// The rectangle items of drawings: OLE client items shown as rectangles on
// a sheet (a bill-of-materials table, a diagram, a word-processor text),
// read from a drawing's "OleItems" stream into an OLE container document.
//
// Every item writes the framework's OLE item form first, then its record.
// An item is read only into a container: met anywhere else (display lists)
// the framework's form raises an archive exception.
#pragma once

#include <vector>

#include "foundation/geometry/vector.h"
#include "framework/cstring.h"
#include "framework/device_context.h"
#include "framework/list.h"
#include "framework/object.h"
#include "framework/ole_client_item.h"
#include "framework/time.h"
#include "platform/enh_metafile.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;
class COleDocument;
class CRectItem;
class mgBBox_c;

using CRectItemList = CList<CRectItem*, CRectItem*>;

// Four values of an item's table; their meaning is the writer's.
class QMDL_EXPORT RectItemFamTabData_c : public CObject {
    DECLARE_SERIAL(RectItemFamTabData_c)

public:
    RectItemFamTabData_c() = default;
    // Four DWORDs in order, read and written alike (an item stores its
    // table with it).
    void Serialize(CArchive& ar) override;

    DWORD m_value1 = 0;
    DWORD m_value2 = 0;
    DWORD m_value3 = 0;
    DWORD m_value4 = 0;
};

class QMDL_EXPORT CBaseRectItem : public COleClientItem {
    DECLARE_SERIAL(CBaseRectItem)

public:
    CBaseRectItem() = default;
    // Reads and writes nothing, not even the framework's form.
    void Serialize(CArchive& ar) override;

    double getNumber1() const { return m_number1; }
    void setNumber1(double v) { m_number1 = v; }
    double getNumber2() const { return m_number2; }
    void setNumber2(double v) { m_number2 = v; }

protected:
    DWORD m_flags = 0;
    double m_number2 = 0.0;
    double m_number1 = 0.0;
};

class QMDL_EXPORT CRectItem : public CBaseRectItem {
    DECLARE_SERIAL(CRectItem)

public:
    CRectItem() = default;
    // Deletes its table data and its picture.
    ~CRectItem() override;

    // The framework's form, then the item record. Loading keeps the raw
    // block the record may carry, so that storing writes the item as it
    // was read.
    void Serialize(CArchive& ar) override;

    // One object reference of any class. An item is answered when this read
    // made it and it joined the archive's document (which owns it, see
    // COleDocument::AdoptItemsReadSince); anything else answers null: an
    // object of another class is left to the archive, which frees it at its
    // end, and an item read before is not handed out twice.
    static CRectItem* ReadCRectItem(CArchive& ar);
    // A new, empty container document.
    static COleDocument* CreateCOleDocument();
    // Deletes the item (it leaves its document); null is ignored.
    static void ClearCRectItem(CRectItem* item);
    // Empties the list; the items stay.
    static void ClearCRectItemList(CRectItemList& list);

    // 0 when the item has no box (box unchanged); else box spans corner 1
    // and corner 2, and the answer is 1.
    int getBBox(mgBBox_c* box) const;

    // Plays the item's picture (fetched from its OLE object on the first
    // call that finds none) into the device context, over (0, 0, width,
    // height) of rect, or over rect itself when offset is TRUE. Nothing
    // when rect is null or no picture can be had. The answer is
    // PlayEnhMetaFile's: FALSE here, where no metafile is ever played.
    BOOL PlayMetaFile(CDC* dc, BOOL offset, CRect* rect);

protected:
    void loadRecord(CArchive& ar);
    void storeRecord(CArchive& ar) const;
    // Fills the picture from the OLE object's enhanced-metafile content;
    // leaves it null when any step fails.
    void fetchPicture();

    HENHMETAFILE m_picture = nullptr;
    int m_hasBox = 0;
    int m_value1 = 0;
    mgPoint_c m_corner1;
    mgPoint_c m_corner2;
    mgPoint_c m_point3;
    RectItemFamTabData_c* m_tableData = nullptr;  // owned
    CString m_name;
    int m_value2 = 0;
    int m_rawSize = 0;
    std::vector<BYTE> m_rawBytes;  // the raw block, m_rawSize bytes
    CTime m_time;
};

// A bill-of-materials table.
class QMDL_EXPORT CEditBomItem : public CRectItem {
    DECLARE_SERIAL(CEditBomItem)

public:
    CEditBomItem() = default;

private:
    [[maybe_unused]] int m_unused = 0;  // never read
};

// A diagram: the item record, then eight bytes of its own.
class QMDL_EXPORT CVisioItem : public CRectItem {
    DECLARE_SERIAL(CVisioItem)

public:
    CVisioItem() = default;
    void Serialize(CArchive& ar) override;

private:
    BYTE m_bytes[8] = {};
};

// A word-processor text.
class QMDL_EXPORT CWordRectItem : public CRectItem {
    DECLARE_SERIAL(CWordRectItem)

public:
    CWordRectItem() = default;
};

// Where PlayMetaFile plays into rect.
CRect RectItemPlayTarget(BOOL offset, const CRect& rect);

}  // namespace qmdl
