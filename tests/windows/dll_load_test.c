/* kavri_cwseg.dll as a host loads it at run time: LoadLibrary and
 * GetProcAddress, no import library.
 *
 *   dll_load_test CONF_DIR
 *
 * Checks that
 *   - every one of the 15 functions is found under its undecorated name, and
 *     no friso function is reachable through kavri_cwseg.dll;
 *   - the entry point ran and did what it is for: the loader's entry of
 *     kavri_cwseg.dll carries the flag that DisableThreadLibraryCalls sets
 *     (0x00040000, the same bit on Windows and in Wine), while friso.dll,
 *     whose entry point does not call it, does not;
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
#define kThreadCallsOff 0x00040000UL     /* LDRP_DONT_CALL_FOR_THREADS */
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
  CHECK((flags & kThreadCallsOff) != 0,
        "kavri_cwseg.dll still gets thread notifications (flags %#lx)", flags);
  HMODULE friso = GetModuleHandleA("friso.dll");
  ULONG friso_flags = 0;
  CHECK(friso != NULL && LoaderFlags(friso, &friso_flags), "friso.dll is not loaded with it");
  CHECK((friso_flags & kThreadCallsOff) == 0,
        "friso.dll has thread notifications off too (flags %#lx): the flag proves nothing",
        friso_flags);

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
  if (failures == 0) printf("dll_load_test: 15 functions, entry point ran, thread calls off\n");
  return failures == 0 ? 0 : 1;
}
