// The library's start-up unit: the one global built when a host loads the
// library and destroyed when it unloads it. Its members are the library's
// globals in the order in which they are built; the language destroys them in
// the reverse order. Every other global of the library is constant-initialised
// and has nothing to destroy, or is built on first use into storage whose
// life is held here, so link order decides nothing.
//
// Tables of constants (the line-font type names and default line types, the
// built-in line-type definitions, the unit axes) are constant data: they
// exist before any code of the library runs and have nothing to destroy.
#include <initializer_list>

#include "api/reader_app.h"
#include "appearance/legacy_converter.h"
#include "appearance/visual_properties.h"
#include "display/assembly/assembly_shd_data.h"
#include "display/assembly/assembly_wfr_data.h"
#include "display/assembly/view_bucket.h"
#include "display/assembly/viewer_component_data.h"
#include "display/feat_comment.h"
#include "display/folder.h"
#include "display/layer_mgr.h"
#include "display/node_name.h"
#include "display/sketch_bitmap.h"
#include "display/sketch_bitmap_data.h"
#include "display/splitter_info.h"
#include "display/styles/line_font_config.h"
#include "display/styles/line_font_mgr.h"
#include "display/styles/line_style.h"
#include "display/tessellation/analytic_edge_data.h"
#include "display/tessellation/analytic_face_data.h"
#include "display/tessellation/body_prop_info.h"
#include "display/tessellation/body_tess_data.h"
#include "display/tessellation/face_tess_data.h"
#include "display/tessellation/part_tess_data.h"
#include "display/user_model_env.h"
#include "document/component_property.h"
#include "document/config_mgr_header.h"
#include "document/date_code_history.h"
#include "document/host_callbacks.h"
#include "document/rect_item.h"
#include "document/stamp.h"
#include "document/version_history.h"
#include "foundation/dword_array.h"
#include "foundation/geometry/xform.h"
#include "foundation/object_array.h"
#include "foundation/paths.h"
#include "framework/collections.h"
#include "framework/win_app.h"
#include "platform/c_locale.h"
#include "platform/code_page.h"
#include "platform/kernel.h"
#include "platform/library_global.h"
#include "scene/color.h"
#include "scene/light.h"
#include "scene/rq_material_properties.h"
#include "scene/scene_data.h"
#include "scene/shared_background_dib.h"
#include "scene/wall_info.h"
#include "storage/compression/decompression_pool.h"
#include "storage/open_storage_manager.h"
#include "storage/streams_manager.h"
#include "storage/zip/zip_storage_node.h"

namespace qmdl {

namespace {

using Built = suOrderedGlobalLife::Built;

// Registers classes, in the order given, when made; nothing is undone.
class ClassRegistrations {
public:
    ClassRegistrations(std::initializer_list<CRuntimeClass*> records) {
        for (CRuntimeClass* record : records) AfxClassInit(record);
    }
};

// Lets the display layer's font items reach the host callbacks.
class HostFontNameSource {
public:
    HostFontNameSource() { InstallHostFontNameSource(); }
};

// Shuts the decompression pool down, joining its worker, when destroyed.
class DecompressionPoolLife {
public:
    DecompressionPoolLife() = default;
    ~DecompressionPoolLife() { DecompressThreadPoolMgr::shutDownDecompressThreadPool(); }
    DecompressionPoolLife(const DecompressionPoolLife&) = delete;
    DecompressionPoolLife& operator=(const DecompressionPoolLife&) = delete;
};

class LibraryGlobals {
public:
    QMDLReaderApp& app() { return m_app; }

private:
    // What the run-time and the framework provide, built before the library's
    // globals and gone after them: the globals destroyed below still convert
    // text, end threads, and close storages that read through the pool and
    // release zip nodes.
    ClassRegistrations m_frameworkClasses{RUNTIME_CLASS(CObArray), RUNTIME_CLASS(CObList),
                                          RUNTIME_CLASS(CByteArray), RUNTIME_CLASS(CWordArray),
                                          RUNTIME_CLASS(CDWordArray)};
    // Goes last: every wait arms the waiting thread's exit hook, the pool's
    // joins at unload included. Gone before them, the key would be made anew
    // and never deleted, and a thread that unloaded the library without
    // having called into it would run unloaded code when it ends.
    suOrderedGlobalLife m_threadExitHook{KernelThreadExitHook(), Built::atLoad};
    suOrderedGlobalLife m_utf8Locale{Utf8CLocaleGlobal(), Built::onFirstUse};
    suOrderedGlobalLife m_codePage{AnsiCodePageCache(), Built::onFirstUse};
    suOrderedGlobalLife m_zipNodes{suZipNodesCache::cacheGlobal(), Built::onFirstUse};
    DecompressionPoolLife m_decompressionPool;

    // The library's globals. The default host-callback object is
    // constant-initialised and never destroyed.
    suOrderedGlobalLife m_dataFolder{DataFolderCacheGlobal(), Built::atLoad};
    HostFontNameSource m_fontNameSource;
    QMDLSTGOpenManger m_openStorages;  // closes what is still open when it goes
    ClassRegistrations m_classes1{RUNTIME_CLASS(moComponentPropertyHolder), RUNTIME_CLASS(moComponentProperty),
                                  RUNTIME_CLASS(dmConfigHeader_c),          RUNTIME_CLASS(dmConfigMgrHeader_c),
                                  RUNTIME_CLASS(moLight_c),                 RUNTIME_CLASS(moAmbientLight_c),
                                  RUNTIME_CLASS(moDirectionLight_c),        RUNTIME_CLASS(moSpotLight_c),
                                  RUNTIME_CLASS(moPointLight_c),            RUNTIME_CLASS(moEyeLight_c),
                                  RUNTIME_CLASS(moSunLight_c),              RUNTIME_CLASS(uiLFConfig_c)};
    ClassRegistrations m_classes2{RUNTIME_CLASS(moLineStyle_c), RUNTIME_CLASS(uiUserModelEnv_c),
                                  RUNTIME_CLASS(uiSplitterInfo_c), RUNTIME_CLASS(moNodeName_c)};
    suOrderedGlobalLife m_legacyConverter{moLegacyConverter::instanceGlobal(), Built::atLoad};
    ClassRegistrations m_classes3{RUNTIME_CLASS(moRQMaterialProperties_c),
                                  RUNTIME_CLASS(rqSceneData_c),
                                  RUNTIME_CLASS(rqWallInfo_c),
                                  RUNTIME_CLASS(color),
                                  RUNTIME_CLASS(moFeatComment_c),
                                  RUNTIME_CLASS(moFolder_c),
                                  RUNTIME_CLASS(moSketchBitmap_c),
                                  RUNTIME_CLASS(moSketchBitmapData_c),
                                  RUNTIME_CLASS(suObArray)};
    suOrderedGlobalLife m_backgroundPictures{sharedBackgroundDibMap_c::instanceGlobal(), Built::atLoad};
    ClassRegistrations m_classes4{RUNTIME_CLASS(uoTempFaceTessData_c),
                                  RUNTIME_CLASS(uoBodyPropInfo_c),
                                  RUNTIME_CLASS(uoTempBodyTessData_c),
                                  RUNTIME_CLASS(uoTempPartTessData_c),
                                  RUNTIME_CLASS(uoTempAssemblyWFRData_c),
                                  RUNTIME_CLASS(uoTempAssemblyWFRDataArray_c),
                                  RUNTIME_CLASS(uoTempAssemblySHDData_c),
                                  RUNTIME_CLASS(uoTempSubAssemblySHDData_c),
                                  RUNTIME_CLASS(uoTempAssemblySHDDataArray_c),
                                  RUNTIME_CLASS(uiLayerMgr_c),
                                  RUNTIME_CLASS(uiLineFontMgr_c)};
    ClassRegistrations m_classes5{RUNTIME_CLASS(moVersionHistory_c),  RUNTIME_CLASS(moStamp_c),
                                  RUNTIME_CLASS(moDateCodeHistory_c), RUNTIME_CLASS(uiViewBucket_c),
                                  RUNTIME_CLASS(moViewerComponentData_c), RUNTIME_CLASS(moVisualProperties_c)};
    // The bucket code's point scratch belongs to each read, not to the process.
    suOrderedGlobalLife m_defaultXform{mgXform_c::defaultXformGlobal(), Built::atLoad};
    ClassRegistrations m_classes6{RUNTIME_CLASS(gcFCAnalyticData_c),
                                  RUNTIME_CLASS(gcFCPlane_c),
                                  RUNTIME_CLASS(gcFCCylinder_c),
                                  RUNTIME_CLASS(gcFCCone_c),
                                  RUNTIME_CLASS(gcFCSphere_c),
                                  RUNTIME_CLASS(gcFCTorus_c),
                                  RUNTIME_CLASS(gcFCEdgeData_c),
                                  RUNTIME_CLASS(gcFCLine_c),
                                  RUNTIME_CLASS(gcFCCircle_c),
                                  RUNTIME_CLASS(gcFCEllipse_c),
                                  RUNTIME_CLASS(su_CDWordArray),
                                  RUNTIME_CLASS(RectItemFamTabData_c),
                                  RUNTIME_CLASS(CBaseRectItem),
                                  RUNTIME_CLASS(CRectItem),
                                  RUNTIME_CLASS(CEditBomItem),
                                  RUNTIME_CLASS(CVisioItem),
                                  RUNTIME_CLASS(CWordRectItem)};
    suOrderedGlobalLife m_knownStreams{suStreamsMgr_c::tableGlobal(), Built::atLoad};

    // Last: the application object, and the library entry's InitInstance
    // (ExitInstance runs first at unload).
    QMDLReaderApp m_app;
    AfxLibraryAttach m_attach{m_app};
};

LibraryGlobals g_library;

}  // namespace

QMDLReaderApp& theApp() { return g_library.app(); }

}  // namespace qmdl
