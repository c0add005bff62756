/*
 * Starts a child with CreateProcessW, collects its output and error through two pipes, and ends it
 * when its time is up. RunProgram widens its narrow strings and hands over to RunProgramWide,
 * which does the work. Windows takes the arguments as one command line, so each is quoted for the
 * child to split again. Two threads empty the pipes while the calling thread waits for the
 * process; they write into the result and are joined before it is returned.
 */
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/process.h"
#include "support/windows_games.h"

namespace tamor::testing {

namespace {

// One argument quoted so that the C runtime of the child parses it back.
std::wstring Quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  // Backslashes are held back until the next character is known, because they are special only
  // before a quote.
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Doubles the backslashes and adds one for the quote itself: one backslash and a quote come
    // out as three backslashes and the quote. Before other characters the count stays as it is.
    if (c == L'"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // Backslashes at the end are doubled, or the last would escape the closing quote.
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

std::filesystem::path OwnDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A path that does not fit gives back the full buffer size, so only a smaller count means the
    // whole path; otherwise the buffer doubles and the call is repeated.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return std::filesystem::path(path).parent_path();
}

// Takes over the read end and closes it when done. The reading ends once the last write handle is
// closed and the pipe is empty.
void Drain(HANDLE pipe, std::string* sink) {
  char buf[4096];
  DWORD got = 0;
  while (::ReadFile(pipe, buf, sizeof buf, &got, nullptr) && got > 0) sink->append(buf, got);
  CloseHandle(pipe);
}

}  // namespace

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory, const ProcessOptions& options) {
  // In the ANSI code page, as the system's own ANSI calls take them.
  std::vector<std::wstring> wide_args;
  for (const std::string& a : args) wide_args.push_back(Widen(a));
  return RunProgramWide(program, wide_args, Widen(directory), options);
}

ProcessResult RunProgramWide(const std::string& program, const std::vector<std::wstring>& args,
                             const std::wstring& directory, const ProcessOptions& options) {
  // Refused before any handle is made, so the throw leaves nothing to release.
  if (!options.environment.empty() || options.stdout_fd >= 0) {
    throw std::runtime_error(
        "RunProgram: environment entries and a descriptor for standard "
        "output are for POSIX only");
  }
  std::filesystem::path exe(program);
  // A relative program is looked for beside the test binary, not in the child's directory.
  if (exe.is_relative()) exe = OwnDirectory() / exe;
  if (!options.command_tail.empty() && !args.empty()) {
    throw std::runtime_error("RunProgram: a command tail or arguments, not both");
  }
  std::wstring command = Quoted(exe.wstring());
  for (const std::wstring& a : args) command += L" " + Quoted(a);
  // Added unquoted and with no blank of its own; the tail brings the blank that ends the name.
  command += options.command_tail;

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read, out_write, err_read, err_write;
  if (!CreatePipe(&out_read, &out_write, &inherit, 0) ||
      !CreatePipe(&err_read, &err_write, &inherit, 0)) {
    throw std::runtime_error("CreatePipe");
  }
  // The pipes were made inheritable at both ends; the child is to have only the write ends.
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE null_in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_in;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  if (options.stale_standard_handles != 0) {
    // Values that the child holds no handle for; the handles it opens
    // itself may get them.
    startup.hStdOutput =
        reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(options.stale_standard_handles));
    // Handle values are multiples of four, so the one after 100 is 104.
    startup.hStdError =
        reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(options.stale_standard_handles + 4));
  }
  PROCESS_INFORMATION child{};
  // The command goes in as a writable buffer because CreateProcessW may change it in place.
  const bool started = CreateProcessW(exe.wstring().c_str(), command.data(), nullptr, nullptr, TRUE,
                                      0, nullptr, directory.c_str(), &startup, &child);
  // Read at once, since the CloseHandle calls below may replace the last error.
  const DWORD start_error = started ? 0 : GetLastError();
  // The parent's copies must go, or the readers would never see the end of the pipes.
  CloseHandle(out_write);
  CloseHandle(err_write);
  if (null_in != INVALID_HANDLE_VALUE) CloseHandle(null_in);
  ProcessResult result;
  if (!started) {
    CloseHandle(out_read);
    CloseHandle(err_read);
    throw std::runtime_error("cannot start " + exe.string() + " (system error " +
                             std::to_string(start_error) + ")");
  }
  const DWORD limit = static_cast<DWORD>(options.timeout_seconds > 0 ? options.timeout_seconds
                                                                     : kDefaultTimeoutSeconds) *
                      1000u;
  // The readers start before the wait: a child blocked on a full pipe would otherwise look like
  // one that hangs.
  std::thread err_reader(Drain, err_read, &result.err);
  std::thread out_reader(Drain, out_read, &result.out);
  if (WaitForSingleObject(child.hProcess, limit) == WAIT_TIMEOUT) {
    TerminateProcess(child.hProcess, 1);
    result.timed_out = true;
    // TerminateProcess only begins the ending, so this waits until the process is gone.
    WaitForSingleObject(child.hProcess, INFINITE);
  }
  out_reader.join();
  err_reader.join();
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  // A child that was stopped has the exit code 1 given to TerminateProcess; -1 stands in for it,
  // as the result promises.
  result.status = result.timed_out ? -1 : static_cast<int>(code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return result;
}

}  // namespace tamor::testing
