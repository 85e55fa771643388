#include "document/host_callbacks.h"

namespace qmdl {

namespace {

// Constant-initialised, so that the getter answers the default object even
// while other globals are being built.
constinit QMDL_Callbacks g_defaultCallbacks;
constinit QMDL_Callbacks* g_callbacks = &g_defaultCallbacks;

}  // namespace

bool QMDL_Callbacks::FutureVersion_OpenAnyway(int, int) { return false; }

const wchar_t* QMDL_Callbacks::GetJapaneseFontName() { return L"Century Gothic"; }

void QMDL_Callbacks::LoadExtraDataFromStorage(suFileStorage&) {}

QMDL_Callbacks& GetQMDL_Callbacks() { return *g_callbacks; }

void SetQMDL_Callbacks(QMDL_Callbacks* callbacks) {
    g_callbacks = callbacks ? callbacks : &g_defaultCallbacks;
}

}  // namespace qmdl
