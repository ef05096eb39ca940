/* kavri_cwseg.dll as a host loads it at run time: LoadLibrary and
 * GetProcAddress, no import library.
 *
 *   dll_load_test CONF_DIR
 *
 * Checks that
 *   - every one of the 15 functions is found under its undecorated name, and
 *     no friso function is reachable through kavri_cwseg.dll;
 *   - the entry point ran at process attach (the loader's flag for it is
 *     set) and called DisableThreadLibraryCalls with the DLL's own handle
 *     (seen through a hook that this program puts in front of that call
 *     before the load);
 *   - the loader honoured the call exactly when it can: Windows (and Wine)
 *     leave thread notifications on for an image with a TLS directory,
 *     whose TLS callbacks the runtime needs on every thread, and every
 *     mingw-w64 image has one (its C runtime's);
 *   - a handle made through the looked-up functions segments text, also on
 *     a thread started after the load.
 * Exit status 0 when all hold. */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "kavri_cwseg.h"

static int failures = 0;
#define CHECK(cond, ...)                    \
  do {                                      \
    if (!(cond)) {                          \
      printf("dll_load_test: " __VA_ARGS__); \
      printf("\n");                         \
      ++failures;                           \
    }                                       \
  } while (0)

static const char *const kExports[] = {
    "kavri_cwseg_init",           "kavri_cwseg_destroy",
    "kavri_cwseg_engine_name",
    "kavri_cwseg_seg_ucs2_raw",   "kavri_cwseg_seg_ucs2_to_utf8_raw",
    "kavri_cwseg_seg_utf8_raw",   "kavri_cwseg_seg_utf8_2_ucs2_raw",
    "kavri_cwseg_seg",            "kavri_cwseg_seg_ucs2",
    "kavri_cwseg_seg_ucs2_to_utf8", "kavri_cwseg_seg_utf8",
    "kavri_cwseg_seg_utf8_2_ucs2", "kavri_cwseg_recycle_raw",
    "kavri_cwseg_recycle_utf8_raw", "kavri_cwseg_recycle",
    "kavri_cwseg_recycle_utf8"};
static const char *const kFrisoNames[] = {"friso_new", "friso_init_from_ifile", "friso_new_task",
                                          "friso_free"};

/* The documented head of the loader's entry of a module (LDR_DATA_TABLE_ENTRY),
 * up to its flags. */
typedef struct {
  LIST_ENTRY in_load_order;
  LIST_ENTRY in_memory_order;
  LIST_ENTRY in_initialization_order;
  void *dll_base;
  void *entry_point;
  ULONG size_of_image;
  struct {
    USHORT length, maximum;
    PWSTR buffer;
  } full_name, base_name;
  ULONG flags;
} loader_entry_t;
#define kThreadCallsOff 0x00040000UL      /* LDRP_DONT_CALL_FOR_THREADS */
#define kProcessAttachCalled 0x00080000UL /* LDRP_PROCESS_ATTACH_CALLED */

typedef LONG(NTAPI *find_entry_fn)(void *address, loader_entry_t **entry);

static int LoaderFlags(HMODULE module, ULONG *flags) {
  find_entry_fn find = (find_entry_fn)(void (*)(void))GetProcAddress(
      GetModuleHandleA("ntdll.dll"), "LdrFindEntryForAddress");
  loader_entry_t *entry = NULL;
  if (find == NULL || find(module, &entry) != 0 || entry == NULL) return 0;
  *flags = entry->flags;
  return 1;
}

/* Whether the image of `module` has a TLS directory. */
static int HasTlsDirectory(HMODULE module) {
  const IMAGE_DOS_HEADER *dos = (const IMAGE_DOS_HEADER *)module;
  const IMAGE_NT_HEADERS64 *nt = (const IMAGE_NT_HEADERS64 *)((const char *)module + dos->e_lfanew);
  return nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS].Size != 0;
}

/* The hook: DisableThreadLibraryCalls's first bytes become a jump to
 * RecordDisable, which notes the module and does what the call does
 * (ntdll's LdrDisableThreadCalloutsForDll). */
typedef LONG(NTAPI *disable_callouts_fn)(void *module);
static disable_callouts_fn g_disable_callouts;
static HMODULE g_disabled_module;
static int g_disable_calls;

static BOOL WINAPI RecordDisable(HMODULE module) {
  ++g_disable_calls;
  g_disabled_module = module;
  return g_disable_callouts(module) == 0;
}

static int HookDisableThreadLibraryCalls(void) {
  g_disable_callouts = (disable_callouts_fn)(void (*)(void))GetProcAddress(
      GetModuleHandleA("ntdll.dll"), "LdrDisableThreadCalloutsForDll");
  unsigned char *target = (unsigned char *)(void *)GetProcAddress(
      GetModuleHandleA("kernel32.dll"), "DisableThreadLibraryCalls");
  if (g_disable_callouts == NULL || target == NULL) return 0;
  /* mov rax, imm64; jmp rax */
  unsigned char jump[12] = {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xE0};
  const uint64_t to = (uint64_t)(uintptr_t)RecordDisable;
  memcpy(jump + 2, &to, sizeof to);
  DWORD old = 0;
  if (!VirtualProtect(target, sizeof jump, PAGE_EXECUTE_READWRITE, &old)) return 0;
  memcpy(target, jump, sizeof jump);
  VirtualProtect(target, sizeof jump, old, &old);
  FlushInstructionCache(GetCurrentProcess(), target, sizeof jump);
  return 1;
}

typedef int32_t (*init_fn)(const char *, void *, kavri_cwseg_handle_t **);
typedef int32_t (*destroy_fn)(kavri_cwseg_handle_t **);
typedef int32_t (*raw_utf8_fn)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *,
                               const char *, uint64_t, kavri_cwseg_rawword_t **, uint64_t *);
typedef int32_t (*recycle_utf8_raw_fn)(kavri_cwseg_rawword_t **, uint64_t);

static raw_utf8_fn seg_utf8_raw;
static recycle_utf8_raw_fn recycle_utf8_raw;
static const char kSample[] = "中华人民共和国成立了。我们在北京学习 hello 2024";

/* The number of words of kSample, or 0 when the call failed. */
static uint64_t WordsOfSample(kavri_cwseg_handle_t *handle) {
  kavri_cwseg_rawword_t *items = NULL;
  uint64_t count = 0;
  if (seg_utf8_raw(handle, NULL, kSample, strlen(kSample), &items, &count) != 0) return 0;
  recycle_utf8_raw(&items, count);
  return count;
}

static kavri_cwseg_handle_t *g_handle;
static uint64_t g_thread_words;
static DWORD WINAPI SegmentOnThread(LPVOID unused) {
  (void)unused;
  g_thread_words = WordsOfSample(g_handle);
  return 0;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    printf("usage: dll_load_test CONF_DIR\n");
    return 2;
  }
  CHECK(HookDisableThreadLibraryCalls(), "cannot hook DisableThreadLibraryCalls");
  HMODULE dll = LoadLibraryA("kavri_cwseg.dll");
  if (dll == NULL) {
    printf("dll_load_test: LoadLibrary(kavri_cwseg.dll) failed with %lu\n", GetLastError());
    return 1;
  }
  for (size_t i = 0; i < sizeof kExports / sizeof kExports[0]; ++i) {
    CHECK(GetProcAddress(dll, kExports[i]) != NULL, "%s is not exported", kExports[i]);
  }
  for (size_t i = 0; i < sizeof kFrisoNames / sizeof kFrisoNames[0]; ++i) {
    CHECK(GetProcAddress(dll, kFrisoNames[i]) == NULL, "kavri_cwseg.dll passes %s on",
          kFrisoNames[i]);
  }

  ULONG flags = 0;
  CHECK(LoaderFlags(dll, &flags), "no loader entry for kavri_cwseg.dll");
  CHECK((flags & kProcessAttachCalled) != 0, "kavri_cwseg.dll's entry point has not run (flags %#lx)",
        flags);
  CHECK(g_disable_calls >= 1 && g_disabled_module == dll,
        "the entry point did not call DisableThreadLibraryCalls with its own handle "
        "(%d calls, last with %p, the DLL is %p)",
        g_disable_calls, (void *)g_disabled_module, (void *)dll);
  const int tls = HasTlsDirectory(dll);
  CHECK(((flags & kThreadCallsOff) != 0) == !tls,
        "thread notifications %s for an image %s a TLS directory (flags %#lx)",
        (flags & kThreadCallsOff) ? "off" : "on", tls ? "with" : "without", flags);

  init_fn init = (init_fn)(void (*)(void))GetProcAddress(dll, "kavri_cwseg_init");
  destroy_fn destroy = (destroy_fn)(void (*)(void))GetProcAddress(dll, "kavri_cwseg_destroy");
  seg_utf8_raw = (raw_utf8_fn)(void (*)(void))GetProcAddress(dll, "kavri_cwseg_seg_utf8_raw");
  recycle_utf8_raw =
      (recycle_utf8_raw_fn)(void (*)(void))GetProcAddress(dll, "kavri_cwseg_recycle_utf8_raw");
  if (init == NULL || destroy == NULL || seg_utf8_raw == NULL || recycle_utf8_raw == NULL) {
    return 1;
  }
  CHECK(init(argv[1], NULL, &g_handle) == 0, "kavri_cwseg_init(\"%s\") failed", argv[1]);
  if (g_handle != NULL) {
    const uint64_t words = WordsOfSample(g_handle);
    CHECK(words > 5, "the sample gave %llu words", (unsigned long long)words);
    HANDLE thread = CreateThread(NULL, 0, SegmentOnThread, NULL, 0, NULL);
    CHECK(thread != NULL, "CreateThread failed");
    if (thread != NULL) {
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
      CHECK(g_thread_words == words, "a new thread got %llu words, the first one %llu",
            (unsigned long long)g_thread_words, (unsigned long long)words);
    }
    CHECK(destroy(&g_handle) == 0 && g_handle == NULL, "kavri_cwseg_destroy");
  }
  if (failures == 0) {
    printf("dll_load_test: 15 functions; the entry point asked for no thread notifications, "
           "and the loader %s (the image %s a TLS directory)\n",
           (flags & kThreadCallsOff) ? "turned them off" : "kept them on",
           tls ? "has" : "has no");
  }
  return failures == 0 ? 0 : 1;
}
