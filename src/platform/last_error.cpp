// The thread's last Win32 error, set by the platform layer's Win32-style calls.
#include "platform/kernel.h"

namespace qmdl {

namespace {
thread_local DWORD g_lastError = 0;
}  // namespace

DWORD GetLastError() { return g_lastError; }
void SetLastError(DWORD error) { g_lastError = error; }

}  // namespace qmdl
