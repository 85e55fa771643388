/*
 * Loads and stores rectangle items, finds their boxes and plays their pictures. Serialize runs the
 * framework's item form first and then the item record, whose loading depends on the archive
 * version while storing has a single form. ReadCRectItem reads through an archive whose document
 * must already be an OLE container, since that document takes ownership of the item. A picture is
 * not part of the record: PlayMetaFile gets it from the OLE object on demand and keeps it for
 * later calls.
 */
#include "document/rect_item.h"

#include <algorithm>
#include <utility>

#include "foundation/geometry/bbox.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/ole_document.h"
#include "platform/ole_embedding.h"

namespace qmdl {

IMPLEMENT_SERIAL_RECORD(RectItemFamTabData_c, CObject, 0)
IMPLEMENT_SERIAL_RECORD(CBaseRectItem, COleClientItem, 0)
IMPLEMENT_SERIAL_RECORD(CRectItem, CBaseRectItem, 0)
IMPLEMENT_SERIAL_RECORD(CEditBomItem, CRectItem, 0)
IMPLEMENT_SERIAL_RECORD(CVisioItem, CRectItem, 0)
IMPLEMENT_SERIAL_RECORD(CWordRectItem, CRectItem, 0)

namespace {

// Version gates of the item record, in read order.
constexpr int kRecordFrom = 739;
constexpr int kPoint3From = 1037;
constexpr int kAspectFlagsFrom = 1009;
constexpr int kFlag200From = 716;
constexpr int kValue1From = 814;
constexpr int kNumbersFrom = 1037;
constexpr int kTableDataFrom = 1702;
constexpr int kNameFrom = 2580;
constexpr int kValue2From = 2756;
constexpr int kRawBlockFrom = 3871;
constexpr int kTimeFrom = 4363;

// The record's tag; any other stops the read.
constexpr WORD kItemTag = 0x5500;

// Flag bits.
constexpr DWORD kFlagDropped = 0x4000;
constexpr DWORD kFlagIconAspect = 0x2000;
// Cleared from the stored flags of records older than version 1009.
constexpr DWORD kFlagsBefore1009 = 0x100 | 0x1000 | 0x2000;
constexpr DWORD kFlag200 = 0x200;

// The draw aspect of an item whose flags carry kFlagIconAspect.
constexpr DWORD kFlaggedDrawAspect = 3;

const mgPoint_c kPoint3Before1037{-1.0, -1.0, 0.0};

// The bytes of a Visio item's own block.
constexpr std::size_t kVisioBytes = 8;

}  // namespace

void RectItemFamTabData_c::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_value1 << m_value2 << m_value3 << m_value4;
        return;
    }
    ar >> m_value1 >> m_value2 >> m_value3 >> m_value4;
}

void CBaseRectItem::Serialize(CArchive&) {}

CRectItem::~CRectItem() {
    delete m_tableData;
    if (m_picture) DeleteEnhMetaFile(m_picture);
}

void CRectItem::Serialize(CArchive& ar) {
    // The framework's own form, past the base that writes nothing.
    COleClientItem::Serialize(ar);
    if (ar.IsStoring()) {
        storeRecord(ar);
    } else {
        loadRecord(ar);
    }
}

void CRectItem::loadRecord(CArchive& ar) {
    const int version = getArchiveVersion(ar);
    if (version < kRecordFrom) return;
    WORD tag = 0;
    // All three points are in the stream at every version that has a record, so m_point3 is read
    // even where the next line replaces it.
    ar >> tag >> m_corner1 >> m_corner2 >> m_point3;
    if (version < kPoint3From) m_point3 = kPoint3Before1037;
    LONG hasBox = 0;
    DWORD flags = 0;
    ar >> hasBox >> flags;
    m_hasBox = hasBox;
    flags &= ~kFlagDropped;
    // Tested before the old-version mask below clears the bit. At version 900, flags 0x2100 set
    // draw aspect 3 here and then leave m_flags at 0.
    if (flags & kFlagIconAspect) SetDrawAspect(kFlaggedDrawAspect);
    if (version < kAspectFlagsFrom) flags &= ~kFlagsBefore1009;
    if (version < kFlag200From) flags &= ~kFlag200;
    m_flags = flags;
    // Checked only after the fixed fields are read, so a wrong tag throws with the corners, box
    // and flags already overwritten.
    if (tag != kItemTag) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);

    if (version >= kValue1From) {
        LONG value1 = 0;
        ar >> value1;
        m_value1 = value1;
    }
    if (version >= kNumbersFrom) ar >> m_number1 >> m_number2;
    if (version >= kTableDataFrom) {
        // The pointer is nulled before the read, so if ReadObject throws, the destructor does not
        // delete the old table a second time.
        delete std::exchange(m_tableData, nullptr);
        m_tableData = static_cast<RectItemFamTabData_c*>(ar.ReadObject(RUNTIME_CLASS(RectItemFamTabData_c)));
    }
    if (version >= kNameFrom) ar >> m_name;
    if (version >= kValue2From) {
        DWORD value2 = 0;
        ar >> value2;
        m_value2 = static_cast<int>(value2);
    }
    if (version >= kRawBlockFrom) {
        DWORD rawSize = 0;
        ar >> rawSize;
        m_rawSize = static_cast<int>(rawSize);
        m_rawBytes.clear();
        // Kept, not dropped, so that the item stores as it was read; had as
        // the bytes arrive, whatever size the file claims.
        if (m_rawSize > 0) ar.ReadArray(m_rawBytes, static_cast<ULONGLONG>(m_rawSize));
    }
    if (version >= kTimeFrom) ar >> m_time;
}

// Writes every field with no version gates, in the order loadRecord reads them at version 4363 or
// later. A field added to one must be added to the other at the same place.
void CRectItem::storeRecord(CArchive& ar) const {
    ar << kItemTag << m_corner1 << m_corner2 << m_point3;
    ar << static_cast<DWORD>(m_hasBox) << m_flags << static_cast<DWORD>(m_value1) << m_number1 << m_number2;
    ar.WriteObject(m_tableData);
    ar << m_name << static_cast<DWORD>(m_value2) << static_cast<DWORD>(m_rawSize);
    if (m_rawSize > 0 && !m_rawBytes.empty()) ar.Write(m_rawBytes.data(), static_cast<UINT>(m_rawBytes.size()));
    ar << m_time;
}

CRectItem* CRectItem::ReadCRectItem(CArchive& ar) {
    // The mark separates objects loaded by this call from earlier ones. A reference to an item
    // read before yields that object, but it is not among the adopted ones, so the answer is null.
    const std::size_t mark = ar.GetLoadCount();
    CObject* object = ar.ReadObject(nullptr, CArchive::Take::none);
    CDocument* document = ar.m_pDocument;
    if (!document || !document->IsKindOf(RUNTIME_CLASS(COleDocument))) return nullptr;
    const std::vector<COleClientItem*> adopted = static_cast<COleDocument*>(document)->AdoptItemsReadSince(ar, mark);
    if (!object || !object->IsKindOf(RUNTIME_CLASS(CRectItem))) return nullptr;
    if (std::find(adopted.begin(), adopted.end(), object) == adopted.end()) return nullptr;
    return static_cast<CRectItem*>(object);
}

COleDocument* CRectItem::CreateCOleDocument() { return new COleDocument; }

void CRectItem::ClearCRectItem(CRectItem* item) { delete item; }

void CRectItem::ClearCRectItemList(CRectItemList& list) { list.RemoveAll(); }

int CRectItem::getBBox(mgBBox_c* box) const {
    // A null box is allowed, which makes the call a plain test for a box.
    if (m_hasBox == 0) return 0;
    if (box) box->set2Points(&m_corner1, &m_corner2);
    return 1;
}

CRect RectItemPlayTarget(BOOL offset, const CRect& rect) {
    if (offset) return rect;
    // Keeps the size and drops the position: (10, 20, 110, 70) becomes (0, 0, 100, 50).
    return CRect(0, 0, rect.Width(), rect.Height());
}

BOOL CRectItem::PlayMetaFile(CDC* dc, BOOL offset, CRect* rect) {
    if (!rect) return FALSE;
    // A failed fetch leaves m_picture null, so the next call tries again.
    if (!m_picture) fetchPicture();
    if (!m_picture) return FALSE;
    const CRect target = RectItemPlayTarget(offset, *rect);
    return PlayEnhMetaFile(dc ? dc->m_hDC : nullptr, m_picture, &target);
}

void CRectItem::fetchPicture() {
    IOleObject* object = GetOleObject();
    if (!object) return;
    IDataObject* data = nullptr;
    if (FAILED(object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data))) || !data) return;
    // Runs nothing: the object is in this process already.
    bool succeeded = SUCCEEDED(OleRun(object));
    FORMATETC format{CF_ENHMETAFILE, nullptr, DVASPECT_CONTENT, -1, TYMED_ENHMF};
    succeeded = succeeded && data->QueryGetData(&format) == S_OK;
    if (succeeded) {
        STGMEDIUM medium{};
        succeeded = SUCCEEDED(data->GetData(&format, &medium));
        if (succeeded && medium.tymed == TYMED_ENHMF) {
            // The item needs its own copy, because ReleaseStgMedium below frees the handle in the
            // medium. The destructor deletes this copy.
            m_picture = static_cast<HENHMETAFILE>(OleDuplicateData(medium.hEnhMetaFile, CF_ENHMETAFILE, 0));
        }
        succeeded = succeeded && m_picture != nullptr;
        ReleaseStgMedium(&medium);
    }
    data->Release();
    // The object is closed only once the picture is held; after a failed step it stays as it is.
    if (succeeded) object->Close(OLECLOSE_SAVEIFDIRTY);
}

void CVisioItem::Serialize(CArchive& ar) {
    CRectItem::Serialize(ar);
    if (ar.IsStoring()) {
        ar.Write(m_bytes, kVisioBytes);
    } else {
        // Read whatever the version, even below 739, where loadRecord returns without reading a
        // record.
        ar.ReadExact(m_bytes, kVisioBytes);
    }
}

}  // namespace qmdl
