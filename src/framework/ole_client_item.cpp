#include "framework/ole_client_item.h"

#include <memory>
#include <utility>

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/ole_document.h"
#include "platform/cfb/com_object.h"

namespace qmdl {

IMPLEMENT_DYNAMIC(COleClientItem, CObject)

namespace {

bool OffersPresentation(const FORMATETC* format) {
    return format && format->cfFormat == CF_ENHMETAFILE && format->ptd == nullptr &&
           format->dwAspect == DVASPECT_CONTENT && (format->tymed & TYMED_ENHMF) != 0;
}

// The OLE object of a loaded item: its stored presentation and nothing else.
// Running it, closing it or asking it for data never leaves the process.
class StoredPresentationObject final : public ComObject<IOleObject, IID_IOleObject>, public IDataObject {
public:
    explicit StoredPresentationObject(std::shared_ptr<const std::vector<BYTE>> bytes) : m_bytes(std::move(bytes)) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object || iid != IID_IDataObject) return ComObject::QueryInterface(iid, object);
        *object = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    // One count for both interfaces.
    ULONG AddRef() override { return ComObject::AddRef(); }
    ULONG Release() override { return ComObject::Release(); }

    HRESULT Close(DWORD) override { return S_OK; }

    HRESULT QueryGetData(FORMATETC* format) override { return OffersPresentation(format) ? S_OK : DV_E_FORMATETC; }
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!medium) return E_POINTER;
        *medium = STGMEDIUM{};
        if (!OffersPresentation(format)) return DV_E_FORMATETC;
        HENHMETAFILE picture = SetEnhMetaFileBits(static_cast<UINT>(m_bytes->size()), m_bytes->data());
        if (!picture) return E_OUTOFMEMORY;
        medium->tymed = TYMED_ENHMF;
        medium->hEnhMetaFile = picture;
        return S_OK;
    }

private:
    ~StoredPresentationObject() override = default;

    std::shared_ptr<const std::vector<BYTE>> m_bytes;
};

}  // namespace

COleClientItem::COleClientItem(COleDocument* container) {
    if (container) container->AddItem(this);
}

COleClientItem::~COleClientItem() {
    if (m_pDocument) m_pDocument->RemoveItem(this);
    if (m_lpObject) std::exchange(m_lpObject, nullptr)->Release();
}

void COleClientItem::SetOleObject(IOleObject* object) {
    if (object) object->AddRef();
    if (m_lpObject) m_lpObject->Release();
    m_lpObject = object;
}

const std::vector<BYTE>& COleClientItem::GetPresentation() const {
    static const std::vector<BYTE> none;
    return m_presentation ? *m_presentation : none;
}

void COleClientItem::SetPresentation(std::vector<BYTE> bytes) {
    if (bytes.size() > 0xFFFFFFFFu) AfxThrowInvalidArgException();
    m_presentation.reset();
    if (!bytes.empty()) m_presentation = std::make_shared<const std::vector<BYTE>>(std::move(bytes));
}

void COleClientItem::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        const std::vector<BYTE>& bytes = GetPresentation();
        ar << m_nDrawAspect << static_cast<DWORD>(bytes.size());
        if (!bytes.empty()) ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return;
    }
    CDocument* document = ar.m_pDocument;
    if (!document || !document->IsKindOf(RUNTIME_CLASS(COleDocument)))
        AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    static_cast<COleDocument*>(document)->AddItem(this);
    DWORD size = 0;
    ar >> m_nDrawAspect >> size;
    // The size is the file's claim: the bytes are had as they arrive.
    std::vector<BYTE> bytes;
    ar.ReadArray(bytes, size);
    SetPresentation(std::move(bytes));
    if (!m_presentation) return;
    IOleObject* object = new StoredPresentationObject(m_presentation);
    if (m_lpObject) m_lpObject->Release();
    m_lpObject = object;
}

}  // namespace qmdl
