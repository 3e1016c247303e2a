#pragma once
// A writer process that the test can stop, let go on and kill, as an operator or the system
// would: SIGSTOP, SIGCONT and SIGKILL natively; SuspendThread, ResumeThread and TerminateProcess
// on Windows. The process is killed and waited for when the object goes.

#include <cstdint>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace vx_test {

class WriterProcess {
 public:
  // Starts `program` with `args`; Started() tells whether it runs.
  WriterProcess(const std::string& program, const std::vector<std::string>& args) {
#ifdef _WIN32
    std::wstring line = L"\"" + Wide(program) + L"\"";
    for (const std::string& a : args) line += L" \"" + Wide(a) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                       &pi_)) {
      started_ = true;
    }
#else
    std::vector<std::string> all;
#ifdef VX_DAT_FILE_WRITER_LAUNCHER
    all.push_back(VX_DAT_FILE_WRITER_LAUNCHER);
#endif
    all.push_back(program);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    started_ = posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
#endif
  }
  ~WriterProcess() { Kill(); }
  WriterProcess(const WriterProcess&) = delete;
  WriterProcess& operator=(const WriterProcess&) = delete;

  bool Started() const { return started_; }

  // The id the process writes into its temporary file names.
  std::uint32_t Id() const {
#ifdef _WIN32
    return pi_.dwProcessId;
#else
    return static_cast<std::uint32_t>(pid_);
#endif
  }

  // Stops the process where it is (the writer has one thread).
  void Stop() {
#ifdef _WIN32
    SuspendThread(pi_.hThread);
    // SuspendThread may return before the thread has stopped; reading its context waits for it.
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(pi_.hThread, &context);
#else
    kill(pid_, SIGSTOP);
    int status = 0;
    waitpid(pid_, &status, WUNTRACED);  // returns once it has stopped
#endif
  }
  void Continue() {
#ifdef _WIN32
    ResumeThread(pi_.hThread);
#else
    kill(pid_, SIGCONT);
#endif
  }

  // Waits up to 60 s for the process to end by itself: its exit code, or -1 (it is killed then).
  int Wait() {
    if (!started_) return -1;
#ifdef _WIN32
    DWORD code = 0;
    if (WaitForSingleObject(pi_.hProcess, 60000) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(pi_.hProcess, &code)) {
      Kill();
      return -1;
    }
    Kill();  // closes the handles
    return static_cast<int>(code);
#else
    for (int i = 0; i < 6000; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        started_ = false;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    Kill();
    return -1;
#endif
  }

  // Kills the process at once and waits until it has ended.
  void Kill() {
    if (!started_) return;
    started_ = false;
#ifdef _WIN32
    TerminateProcess(pi_.hProcess, 9);
    WaitForSingleObject(pi_.hProcess, INFINITE);
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
#else
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
#endif
  }

 private:
#ifdef _WIN32
  static std::wstring Wide(const std::string& s) {
    std::wstring w(s.size(), L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(),
                                      static_cast<int>(w.size()));
    w.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return w;
  }
  PROCESS_INFORMATION pi_{};
#else
  pid_t pid_ = -1;
#endif
  bool started_ = false;
};

}  // namespace vx_test
