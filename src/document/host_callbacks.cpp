#include "document/host_callbacks.h"

#include <atomic>

#include "display/items/item_font_name.h"
#include "platform/library_global.h"

namespace qmdl {

namespace {

// Constant-initialised and never destroyed, so that the getter answers the
// default object while other globals are built and while they go. Readers on
// other threads may ask for the current object while the host installs
// another one.
constinit suNeverDestroyed<QMDL_Callbacks> g_defaultCallbacks;
constinit std::atomic<QMDL_Callbacks*> g_callbacks{&g_defaultCallbacks.get()};

const wchar_t* hostFontName() { return GetQMDL_Callbacks().GetJapaneseFontName(); }

}  // namespace

bool QMDL_Callbacks::FutureVersion_OpenAnyway(int, int) { return false; }

const wchar_t* QMDL_Callbacks::GetJapaneseFontName() { return L"Century Gothic"; }

void QMDL_Callbacks::LoadExtraDataFromStorage(suFileStorage&) {}

bool QMDL_Callbacks::OpenReferencedFileAnywhere(const wchar_t*, const wchar_t*) { return false; }

QMDL_Callbacks& GetQMDL_Callbacks() { return *g_callbacks.load(std::memory_order_acquire); }

void SetQMDL_Callbacks(QMDL_Callbacks* callbacks) {
    g_callbacks.store(callbacks ? callbacks : &g_defaultCallbacks.get(), std::memory_order_release);
}

// Font items of the display layer, which lies below this one, ask the host
// for the name that stands in for an empty one through this source.
void InstallHostFontNameSource() { uoSetFontNameSource(&hostFontName); }

}  // namespace qmdl
