// The lifecycle helpers' process start on Windows, which has no fork: the
// test program starts itself again, for the running test only, with the
// number of the RunChild call that is to run its body there
// (KAVRI_LIFECYCLE_CHILD="<suite>.<test>|<n>").  In that process the test
// runs from its start; RunChild calls before the n-th do nothing, the n-th
// runs its body and ends the process with the body's status.  friso's own
// functions come from friso.dll through GetProcAddress.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "lifecycle_support.h"

namespace lifecycle {
namespace {

constexpr wchar_t kChildVariable[] = L"KAVRI_LIFECYCLE_CHILD";
constexpr int kScenarioNotReached = 5;
constexpr DWORD kTimedOut = 124;

std::wstring Widen(const std::string &text) {
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const std::wstring &wide) {
  if (wide.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                      nullptr, nullptr);
  return text;
}

// Which scenario this process is to run, when it is a child.
struct role_t {
  bool child = false;
  std::string test;  // "<suite>.<test>"
  int index = -1;
};

role_t ReadRole() {
  role_t role;
  wchar_t value[4096];
  const DWORD n = GetEnvironmentVariableW(kChildVariable, value, 4096);
  if (n == 0 || n >= 4096) return role;
  const std::string text = Narrow(std::wstring(value, n));
  const size_t bar = text.rfind('|');
  if (bar == std::string::npos) return role;
  role.child = true;
  role.test = text.substr(0, bar);
  role.index = std::atoi(text.c_str() + bar + 1);
  return role;
}

// A child whose test ends without reaching its scenario has proved nothing.
void ScenarioNotReached() {
  std::fprintf(stdout, "child: the test ended before its scenario\n");
  std::fflush(nullptr);
  std::_Exit(kScenarioNotReached);
}

const role_t &Role() {
  static const role_t role = [] {
    role_t read = ReadRole();
    if (read.child) std::atexit(ScenarioNotReached);
    return read;
  }();
  return role;
}
// Read before main, so that the guard above is in place however the test ends.
const bool kRoleRead = (Role(), true);

std::string CurrentTest() {
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info == nullptr ? std::string()
                         : std::string(info->test_suite_name()) + "." + info->name();
}

// The number of this RunChild call within the running test, from 0.
int NextIndex(const std::string &test) {
  static std::string counted;
  static int next = 0;
  if (test != counted) {
    counted = test;
    next = 0;
  }
  return next++;
}

std::wstring SelfPath() {
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(n);
  return path;
}

// An inheritable temporary file for the child's standard error, deleted
// when the last handle to it closes.
HANDLE MakeErrFile() {
  wchar_t dir[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, dir) == 0 || GetTempFileNameW(dir, L"kvl", 0, name) == 0) {
    return INVALID_HANDLE_VALUE;
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

std::string ReadAll(HANDLE file) {
  std::string text;
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

}  // namespace

std::string child_outcome_t::Describe() const {
  std::ostringstream out;
  if (exited) {
    out << "child exited with status " << code << " (0x" << std::hex
        << static_cast<unsigned long>(code) << std::dec << ")";
  } else {
    out << "child did not end in time and was stopped";
  }
  out << "; its standard error: \"" << err << "\"";
  return out.str();
}

child_outcome_t RunChild(const std::function<void()> &body, unsigned timeout_s) {
  child_outcome_t outcome;
  const std::string test = CurrentTest();
  const int index = NextIndex(test);
  if (Role().child) {
    if (test == Role().test && index == Role().index) EndChild(RunBodyInChild(body));
    outcome.exited = true;  // another process runs this one
    outcome.code = 0;
    return outcome;
  }

  const HANDLE err_file = MakeErrFile();
  if (err_file == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot make a file for the child's standard error: " << GetLastError();
    return outcome;
  }
  std::wstring command = L"\"" + SelfPath() + L"\" --gtest_brief=1 --gtest_filter=" + Widen(test);
  const std::wstring role = Widen(test + "|" + std::to_string(index));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = err_file;
  PROCESS_INFORMATION process{};
  std::fflush(nullptr);  // nothing buffered may come out after the child's output
  SetEnvironmentVariableW(kChildVariable, role.c_str());
  // Wine now and then fails a start with ERROR_INTERNAL_ERROR when the
  // machine is loaded; such a start is tried again.
  BOOL started = FALSE;
  DWORD start_error = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &process);
    start_error = GetLastError();
    if (started || start_error != ERROR_INTERNAL_ERROR) break;
    Sleep(200);
  }
  SetEnvironmentVariableW(kChildVariable, nullptr);
  if (!started) {
    ADD_FAILURE() << "CreateProcess: " << start_error;
    CloseHandle(err_file);
    return outcome;
  }
  CloseHandle(process.hThread);
  if (WaitForSingleObject(process.hProcess, timeout_s * 1000u) == WAIT_TIMEOUT) {
    TerminateProcess(process.hProcess, kTimedOut);
    WaitForSingleObject(process.hProcess, INFINITE);
  } else {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    outcome.exited = true;
    outcome.code = static_cast<int>(code);
  }
  CloseHandle(process.hProcess);
  outcome.err = ReadAll(err_file);
  CloseHandle(err_file);
  return outcome;
}

void *RealFrisoFunction(const char *name) {
  HMODULE friso = GetModuleHandleA("friso.dll");
  if (friso == nullptr) friso = LoadLibraryA("friso.dll");
  return friso == nullptr ? nullptr : reinterpret_cast<void *>(GetProcAddress(friso, name));
}

unsigned long ProcessId() { return GetCurrentProcessId(); }

bool OpensLongPaths() { return false; }

}  // namespace lifecycle
