// A host that unloads the library while a storage is still open, with a
// block-compressed stream attached whose decoding job waits on the
// decompression pool's worker: the library closes the storage, then stops
// and joins the pool, and leaves nothing mapped, running or allocated.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include <qmdlreader/storage/file_storage.h>

#include "unload/host_process.h"

namespace qmdl {
namespace {

constexpr const char* kLibrary = QMDL_LIBRARY;
// Its display lists are stored block-compressed ("__ZLB").
constexpr const char* kPart = QMDL_SAMPLE_DOCUMENT;

std::u16string Wide(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

TEST(UnloadedLibrary, ClosesWhatIsStillOpenBeforeItsThreadsStop) {
    const int threadsBefore = ThreadsBeforeLoading();
    ASSERT_FALSE(LibraryMapped());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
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
        makeText(path, Wide(kPart).c_str());
        makeText(contents, u"Contents");
        makeText(lists, u"DisplayLists");
        suFileStorage* storage = open(manager, path);
        ASSERT_NE(storage, nullptr);
        EXPECT_NE(storage->attachToNode(0, *reinterpret_cast<CString*>(contents), 0, suCompressionNone), 0);
        EXPECT_NE(storage->attachToNode(0, *reinterpret_cast<CString*>(lists), 1, suCompressionNone), 0);
        EXPECT_EQ(storage->getCompressionFlag(), suCompressionZLB);
        dropText(lists);
        dropText(contents);
        dropText(path);
        EXPECT_EQ(count(manager), 1u);
        EXPECT_GT(ThreadCount(), threadsBefore) << "the pool's worker decodes the stream";

        ASSERT_EQ(dlclose(library), 0) << dlerror();
        EXPECT_FALSE(LibraryMapped()) << "something the library holds keeps it loaded";
        EXPECT_EQ(SettledThreadCount(threadsBefore), threadsBefore) << "a thread of the library still runs";
    }
}

}  // namespace
}  // namespace qmdl
