// What the library holds once a host has loaded it and before it reads any
// document: every persistent class registered under its name and schema, no
// storage open, no read state, the default host callbacks. ctest runs each
// test in a process of its own, so these run before anything was read.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <qmdlreader/document/host_callbacks.h>
#include <qmdlreader/foundation/read_context.h>
#include <qmdlreader/framework/archive.h>
#include <qmdlreader/framework/exceptions.h>
#include <qmdlreader/framework/file.h>
#include <qmdlreader/framework/object.h>
#include <qmdlreader/storage/open_storage_manager.h>

#include "fixtures/archive_writer.h"

namespace qmdl {
namespace {
using fixtures::ArchiveWriter;
using fixtures::Bytes;

constexpr UINT kVersionable1 = VERSIONABLE_SCHEMA | 1;

struct Registered {
    const char* name;
    UINT schema;
};

// The persistent classes in the order they are registered at load, then the
// framework's serialisable collections.
constexpr Registered kRegistered[] = {
    {"moComponentPropertyHolder", kVersionable1},
    {"moComponentProperty", kVersionable1},
    {"dmConfigHeader_c", kVersionable1},
    {"dmConfigMgrHeader_c", kVersionable1},
    {"moLight_c", kVersionable1},
    {"moAmbientLight_c", kVersionable1},
    {"moDirectionLight_c", kVersionable1},
    {"moSpotLight_c", kVersionable1},
    {"moPointLight_c", kVersionable1},
    {"moEyeLight_c", kVersionable1},
    {"moSunLight_c", kVersionable1},
    {"uiLFConfig_c", kVersionable1},
    {"moLineStyle_c", kVersionable1},
    {"uiUserModelEnv_c", kVersionable1},
    {"uiSplitterInfo_c", kVersionable1},
    {"moNodeName_c", kVersionable1},
    {"moRQMaterialProperties_c", kVersionable1},
    {"rqSceneData_c", kVersionable1},
    {"rqWallInfo_c", kVersionable1},
    {"color", kVersionable1},
    {"moFeatComment_c", kVersionable1},
    {"moFolder_c", kVersionable1},
    {"moSketchBitmap_c", kVersionable1},
    {"moSketchBitmapData_c", kVersionable1},
    {"suObArray", 1},
    {"uoTempFaceTessData_c", kVersionable1},
    {"uoBodyPropInfo_c", kVersionable1},
    {"uoTempBodyTessData_c", kVersionable1},
    {"uoTempPartTessData_c", kVersionable1},
    {"uoTempAssemblyWFRData_c", kVersionable1},
    {"uoTempAssemblyWFRDataArray_c", kVersionable1},
    {"uoTempAssemblySHDData_c", kVersionable1},
    {"uoTempSubAssemblySHDData_c", kVersionable1},
    {"uoTempAssemblySHDDataArray_c", kVersionable1},
    {"uiLayerMgr_c", kVersionable1},
    {"uiLineFontMgr_c", kVersionable1},
    {"moVersionHistory_c", kVersionable1},
    {"moStamp_c", kVersionable1},
    {"moDateCodeHistory_c", kVersionable1},
    {"uiViewBucket_c", kVersionable1},
    {"moViewerComponentData_c", kVersionable1},
    {"moVisualProperties_c", kVersionable1},
    {"gcFCAnalyticData_c", kVersionable1},
    {"gcFCPlane_c", kVersionable1},
    {"gcFCCylinder_c", kVersionable1},
    {"gcFCCone_c", kVersionable1},
    {"gcFCSphere_c", kVersionable1},
    {"gcFCTorus_c", kVersionable1},
    {"gcFCEdgeData_c", kVersionable1},
    {"gcFCLine_c", kVersionable1},
    {"gcFCCircle_c", kVersionable1},
    {"gcFCEllipse_c", kVersionable1},
    {"su_CDWordArray", kVersionable1},
    {"RectItemFamTabData_c", 0},
    {"CBaseRectItem", 0},
    {"CRectItem", 0},
    {"CEditBomItem", 0},
    {"CVisioItem", 0},
    {"CWordRectItem", 0},
    // The framework's own.
    {"CObArray", 0},
    {"CObList", 0},
    {"CByteArray", 0},
    {"CWordArray", 0},
    {"CDWordArray", 0},
};
constexpr std::size_t kListedClasses = 59;

// The class an archive names in a new class tag with this stored schema,
// with the stored schema it answers; the archive's cause when it fails.
struct ClassRead {
    CRuntimeClass* cls = nullptr;
    UINT storedSchema = 0;
    int cause = 0;
};

ClassRead ReadNamedClass(const std::string& name, std::uint16_t storedSchema) {
    ArchiveWriter w;
    w.object(name, storedSchema);
    Bytes bytes = w.bytes();
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    ClassRead read;
    try {
        read.cls = ar.ReadClass(nullptr, &read.storedSchema);
    } catch (const CArchiveException& e) {
        read.cause = e.m_cause;
    }
    return read;
}

std::uint16_t StoredForm(UINT schema) { return static_cast<std::uint16_t>(schema & ~VERSIONABLE_SCHEMA); }

TEST(LoadedLibrary, EveryPersistentClassIsCreatedByItsName) {
    static_assert(std::size(kRegistered) == kListedClasses + 5);
    for (const Registered& r : kRegistered) {
        SCOPED_TRACE(r.name);
        const ClassRead read = ReadNamedClass(r.name, StoredForm(r.schema));
        ASSERT_EQ(read.cause, 0);
        ASSERT_NE(read.cls, nullptr);
        EXPECT_STREQ(read.cls->m_lpszClassName, r.name);
        EXPECT_EQ(read.cls->m_wSchema, r.schema);
        std::unique_ptr<CObject> object(read.cls->CreateObject());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetRuntimeClass(), read.cls);
        EXPECT_TRUE(object->IsSerializable());
    }
}

// The class list holds exactly the framework's collections and then the
// library's classes, each once, in the order of the table above: the list
// leads from the class registered last to the first.
TEST(LoadedLibrary, ClassesAreRegisteredOnceInTheirOrder) {
    std::vector<std::string> fromLast;
    for (const CRuntimeClass* c = CRuntimeClass::LastRegistered(); c; c = c->m_pNextClass) {
        fromLast.emplace_back(c->m_lpszClassName);
        ASSERT_LE(fromLast.size(), std::size(kRegistered)) << "more classes than the library has";
    }
    std::vector<std::string> expected;
    for (std::size_t i = kListedClasses; i-- > 0;) expected.emplace_back(kRegistered[i].name);
    for (std::size_t i = std::size(kRegistered); i-- > kListedClasses;) expected.emplace_back(kRegistered[i].name);
    EXPECT_EQ(fromLast, expected);
}

TEST(LoadedLibrary, DirectPersistentBases) {
    const struct {
        const char* name;
        const char* base;
    } cases[] = {
        {"suObArray", "CObArray"},
        {"CBaseRectItem", "COleClientItem"},
        {"moStamp_c", "CObject"},
        {"color", "CObject"},
        {"CObArray", "CObject"},
    };
    for (const auto& c : cases) {
        const CRuntimeClass* cls = CRuntimeClass::FromName(c.name);
        ASSERT_NE(cls, nullptr) << c.name;
        ASSERT_NE(cls->m_pBaseClass, nullptr) << c.name;
        EXPECT_STREQ(cls->m_pBaseClass->m_lpszClassName, c.base) << c.name;
    }
}

TEST(LoadedLibrary, NamesNoClassHasAreABadClass) {
    const char* names[] = {
        "moStamp",          // a prefix of a registered name
        "moStamp_c_",       // a registered name and more
        "MOSTAMP_C",        // registered names in another case
        "mostamp_c",
        "moStamp_C",
        "Color",
        "cobarray",
        "SuObArray",
        "CRECTITEM",
        "moNoSuchClass_c",  // no class at all
    };
    for (const char* name : names) {
        const ClassRead read = ReadNamedClass(name, 1);
        EXPECT_EQ(read.cause, CArchiveException::badClass) << name;
        EXPECT_EQ(read.cls, nullptr) << name;
    }
}

// A versionable class takes any stored schema and answers it to its reader;
// any other class takes only its own.
TEST(LoadedLibrary, StoredSchemasAgainstTheRegisteredOnes) {
    for (const Registered& r : kRegistered) {
        SCOPED_TRACE(r.name);
        const std::uint16_t own = StoredForm(r.schema);
        for (std::uint16_t stored = 0; stored <= 3; ++stored) {
            if (stored == own) continue;
            const ClassRead read = ReadNamedClass(r.name, stored);
            if (r.schema & VERSIONABLE_SCHEMA) {
                EXPECT_EQ(read.cause, 0) << "stored schema " << stored;
                EXPECT_EQ(read.storedSchema, stored);
            } else {
                EXPECT_EQ(read.cause, CArchiveException::badSchema) << "stored schema " << stored;
            }
        }
    }
    EXPECT_EQ(ReadNamedClass("CRectItem", 1).cause, CArchiveException::badSchema);
    const ClassRead stamp = ReadNamedClass("moStamp_c", 2);
    EXPECT_EQ(stamp.cause, 0);
    EXPECT_EQ(stamp.storedSchema, 2u);
}

TEST(LoadedLibrary, NothingIsOpenAndNoReadStateExists) {
    QMDLSTGOpenManger* manager = QMDLSTGOpenManger::Get();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->storageCount(), 0u);
    EXPECT_EQ(manager->GetFile(u"fixture.bin"), nullptr);

    // A read's state belongs to its archive: a new one has none.
    Bytes bytes(4, 0);
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    EXPECT_EQ(moFindReadContext(ar), nullptr);
}

TEST(LoadedLibrary, CallbacksAreTheDefaultObject) {
    QMDL_Callbacks& atLoad = GetQMDL_Callbacks();
    EXPECT_EQ(typeid(atLoad), typeid(QMDL_Callbacks)) << "no host object was installed";
    EXPECT_EQ(&GetQMDL_Callbacks(), &atLoad);

    QMDL_Callbacks mine;
    SetQMDL_Callbacks(&mine);
    EXPECT_EQ(&GetQMDL_Callbacks(), &mine);
    SetQMDL_Callbacks(nullptr);
    EXPECT_EQ(&GetQMDL_Callbacks(), &atLoad) << "resetting gives back the object of the load";
}

}  // namespace
}  // namespace qmdl
