// A host that unloads the library while a storage is still open, with its
// streams attached: when block-compressed ("__ZLB"), a decoding job waits on
// the decompression pool's worker. The library closes the storage, then
// stops and joins the pool, and leaves nothing mapped, running or allocated.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <iterator>
#include <map>
#include <string>
#include <thread>

#include <qmdlreader/scene/shared_background_dib.h>
#include <qmdlreader/storage/file_storage.h>

#include "unload/host_process.h"

namespace qmdl {
namespace {

constexpr const char* kLibrary = QMDL_LIBRARY;
const std::string kUnloadDir = QMDL_UNLOAD_DIR;

std::u16string Wide(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// The storage left open in each container: a compound file and a zip
// container, each with the display lists plain or block-compressed ("__ZLB").
// A host may unload the library on a thread that never called into it, and
// that thread may end afterwards: the library must have handed it nothing
// that runs the library's code when it ends.
struct OpenAtUnload {
    std::string path;
    bool blockCompressed;
    bool unloadOnAnotherThread = false;
    bool zip() const { return path.find("-zip") != std::string::npos; }
};

TEST(UnloadedLibrary, ClosesWhatIsStillOpenBeforeItsThreadsStop) {
    const OpenAtUnload cases[] = {
        {QMDL_SAMPLE_DOCUMENT, true},
        {kUnloadDir + "/part-plain.kvtprt", false},
        {kUnloadDir + "/part-zip.kvtprt", false},
        {kUnloadDir + "/part-zip-zlb.kvtprt", true},
        {QMDL_SAMPLE_DOCUMENT, true, true},
        {kUnloadDir + "/part-zip-zlb.kvtprt", true, true},
    };
    const int threadsBefore = ThreadsBeforeLoading();
    const std::map<int, std::string> descriptorsBefore = OpenDescriptors();
    ASSERT_FALSE(LibraryMapped());
    for (const OpenAtUnload& c : cases) {
        SCOPED_TRACE(c.path + (c.unloadOnAnotherThread ? ", unloaded on another thread" : ""));
        void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        // Member functions are called as functions taking the object first.
        auto getManager = reinterpret_cast<void* (*)()>(dlsym(library, "_ZN4qmdl17QMDLSTGOpenManger3GetEv"));
        auto open = reinterpret_cast<suFileStorage* (*)(void*, const void*)>(
            dlsym(library, "_ZN4qmdl17QMDLSTGOpenManger4openERKNS_7CStringE"));
        auto count = reinterpret_cast<std::size_t (*)(const void*)>(
            dlsym(library, "_ZNK4qmdl17QMDLSTGOpenManger12storageCountEv"));
        auto makeText = reinterpret_cast<void (*)(void*, const char16_t*)>(dlsym(library, "_ZN4qmdl7CStringC1EPKDs"));
        ASSERT_TRUE(getManager && open && count && makeText);
        // The text's destructor is inline: the host runs its own copy.
        auto dropText = [](void* text) { static_cast<CString*>(text)->~CString(); };

        void* manager = getManager();
        ASSERT_NE(manager, nullptr);
        alignas(CString) unsigned char path[sizeof(CString)], contents[sizeof(CString)], lists[sizeof(CString)];
        makeText(path, Wide(c.path.c_str()).c_str());
        makeText(contents, u"Contents");
        makeText(lists, u"DisplayLists");
        suFileStorage* storage = open(manager, path);
        ASSERT_NE(storage, nullptr);
        EXPECT_NE(storage->attachToNode(0, *reinterpret_cast<CString*>(contents), 0, suCompressionNone), 0);
        EXPECT_NE(storage->attachToNode(0, *reinterpret_cast<CString*>(lists), 1, suCompressionNone), 0);
        // A compound file tells how its display lists are stored.
        if (!c.zip())
            EXPECT_EQ(storage->getCompressionFlag(), c.blockCompressed ? suCompressionZLB : suCompressionNone);
        dropText(lists);
        dropText(contents);
        dropText(path);
        EXPECT_EQ(count(manager), 1u);
        if (c.blockCompressed)
            EXPECT_GT(ThreadCount(), threadsBefore) << "the pool's worker decodes the stream";

        int unloaded = -1;
        if (c.unloadOnAnotherThread) std::thread([&] { unloaded = dlclose(library); }).join();
        else unloaded = dlclose(library);
        ASSERT_EQ(unloaded, 0) << dlerror();
        EXPECT_FALSE(LibraryMapped()) << "something the library holds keeps it loaded";
        EXPECT_EQ(SettledThreadCount(threadsBefore), threadsBefore) << "a thread of the library still runs";
        EXPECT_EQ(OpenDescriptors(), descriptorsBefore) << "the storage's file is still open";
    }
}

// The shared background pictures a host entered into the library's map are
// released when the library unloads (and, in the sanitizer build, nothing of
// them is left allocated).
TEST(UnloadedLibrary, ReleasesTheBackgroundPicturesAHostShared) {
    for (int round = 0; round < 2; ++round) {
        void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto pictures = reinterpret_cast<sharedBackgroundDibMap_c& (*)()>(
            dlsym(library, "_ZN4qmdl24sharedBackgroundDibMap_c8instanceEv"));
        auto makeText = reinterpret_cast<void (*)(void*, const char16_t*)>(dlsym(library, "_ZN4qmdl7CStringC1EPKDs"));
        ASSERT_TRUE(pictures && makeText);
        alignas(CString) unsigned char text[sizeof(CString)];
        makeText(text, u"C:\\backgrounds\\a picture with a long enough name.bmp");
        const CString& path = *reinterpret_cast<CString*>(text);
        auto* picture = new qmSharedBackgroundDib_c(nullptr, path);
        pictures().pictures()[path] = picture;
        EXPECT_EQ(pictures().pictures().size(), 1u) << "each load starts with an empty map";
        static_cast<CString*>(static_cast<void*>(text))->~CString();
        ASSERT_EQ(dlclose(library), 0) << dlerror();
        EXPECT_FALSE(LibraryMapped());
    }
}

}  // namespace
}  // namespace qmdl
