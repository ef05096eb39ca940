// The DLL's entry point.  Loading runs no code of the library's own: the
// entry point only turns off the per-thread attach and detach notifications,
// which the library has no use for.  Nothing runs at unload; the engine's
// memory goes with the process.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
