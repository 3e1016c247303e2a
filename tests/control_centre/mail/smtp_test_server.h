#pragma once
// Native test helpers: a test CA with server certificates made by the openssl command line, and
// a local SMTP server (smtp_test_server.py on Debian's python3-aiosmtpd) run as a child process.
// Every wait is bounded: the server runs under timeout(1), its start is awaited for at most 20 s,
// and it is killed when the helper goes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"

extern char** environ;

namespace vx_test {

inline constexpr char kPython[] = "/usr/bin/python3";

inline bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool HaveAiosmtpd() {
  return Run(std::string("timeout 30 ") + kPython + " -c 'import aiosmtpd.smtp'");
}

// A CA, a server certificate for "localhost" and one for another host, all signed by the CA.
struct TestPki {
  std::string ca, cert, key, other_cert, other_key;

  // Makes them in `folder`; false when the openssl command fails.
  bool Make(const std::string& folder) {
    const std::string d = folder + "/";
    ca = d + "ca.pem";
    cert = d + "localhost.pem";
    key = d + "localhost.key";
    other_cert = d + "other.pem";
    other_key = d + "other.key";
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    if (!Run("timeout 30 openssl req -x509 " + ec + " -keyout " + d + "ca.key -out " + ca +
             " -days 2 -subj '/CN=Mail Test CA' -addext basicConstraints=critical,CA:TRUE"
             " -addext keyUsage=critical,keyCertSign,cRLSign")) {
      return false;
    }
    return Leaf("localhost", cert, key, d) && Leaf("other.example", other_cert, other_key, d);
  }

 private:
  bool Leaf(const std::string& host, const std::string& pem, const std::string& leaf_key,
            const std::string& d) {
    const std::string ext = d + host + ".ext";
    std::ofstream(ext) << "subjectAltName=DNS:" << host << "\n"
                       << "extendedKeyUsage=serverAuth\n";
    const std::string csr = d + host + ".csr";
    return Run("timeout 30 openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
               "-keyout " +
               leaf_key + " -out " + csr + " -subj /CN=" + host) &&
           Run("timeout 30 openssl x509 -req -in " + csr + " -CA " + ca + " -CAkey " + d +
               "ca.key -CAcreateserial -days 2 -out " + pem + " -extfile " + ext);
  }
};

inline std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

inline std::string Unhex(const std::string& h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) {
    out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  }
  return out;
}

// One message as the server received it.
struct Received {
  std::string from;
  std::vector<std::string> to;
  std::string content;  // after un-stuffing, line ends as sent
  bool tls = false;
  bool authenticated = false;
};

class SmtpTestServer {
 public:
  struct Options {
    std::string mode = "starttls";  // starttls, implicit, plain, silent, trickle, trickle-tls
    std::string cert, key;
    std::string user, password;
    std::string only_mechanism;  // PLAIN or LOGIN; empty: both
    std::string refuse;          // mail, rcpt or data
    std::string refuse_text;
    std::string auth_reply_file;  // every AUTH is answered with this file's bytes
    std::string quit_reply;       // "never": QUIT is logged and never answered
  };

  // Starts the server; Port() is 0 when it did not come up.
  SmtpTestServer(const Options& o, const std::string& folder)
      : out_(folder + "/received.txt"),
        events_(folder + "/events.txt"),
        log_(folder + "/server-log.txt") {
    std::vector<std::string> args = {"/usr/bin/timeout",
                                     "-s",
                                     "KILL",
                                     "90",
                                     kPython,
                                     std::string(VX_MAIL_TEST_DIR) + "/smtp_test_server.py",
                                     "--mode",
                                     o.mode,
                                     "--out",
                                     out_,
                                     "--events",
                                     events_,
                                     "--lifetime",
                                     "80"};
    auto add = [&](const char* flag, const std::string& v) {
      if (!v.empty()) {
        args.push_back(flag);
        args.push_back(v);
      }
    };
    add("--cert", o.cert);
    add("--key", o.key);
    add("--user", o.user);
    add("--password", o.password);
    add("--only-mechanism", o.only_mechanism);
    add("--refuse", o.refuse);
    add("--refuse-text", o.refuse_text);
    add("--auth-reply-file", o.auth_reply_file);
    add("--quit-reply", o.quit_reply);

    int in[2], out[2];
    if (pipe(in) != 0) return;
    if (pipe(out) != 0) {
      close(in[0]);
      close(in[1]);
      return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    fcntl(stdin_, F_SETFD, FD_CLOEXEC);
    if (rc != 0) {
      pid_ = -1;
      close(out[0]);
      return;
    }
    // Wait for "PORT <n>".
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char buf[256];
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    if (line.rfind("PORT ", 0) == 0) port_ = std::atoi(line.c_str() + 5);
  }

  ~SmtpTestServer() {
    if (stdin_ >= 0) close(stdin_);  // the server ends when its input closes
    if (pid_ <= 0) return;
    for (int i = 0; i < 50; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  SmtpTestServer(const SmtpTestServer&) = delete;
  SmtpTestServer& operator=(const SmtpTestServer&) = delete;

  int Port() const { return port_; }
  std::string PortText() const { return std::to_string(port_); }

  std::vector<Received> Messages() const {
    std::vector<Received> all;
    std::ifstream in(out_);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      Received r;
      std::string field;
      while (fields >> field) {
        const auto eq = field.find('=');
        const std::string name = field.substr(0, eq), value = field.substr(eq + 1);
        if (name == "from") r.from = Unhex(value);
        if (name == "to") r.to.push_back(Unhex(value));
        if (name == "content") r.content = Unhex(value);
        if (name == "tls") r.tls = value == "1";
        if (name == "auth") r.authenticated = value == "1";
      }
      all.push_back(r);
    }
    return all;
  }

  // The server's event lines ("AUTH PLAIN tls=True login=...", "QUIT").
  std::string Events() const {
    std::string text;
    return platform::ReadWholeFile(events_, text) ? text : std::string();
  }

 private:
  std::string out_, events_, log_;  // log_: the server's own diagnostics
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

}  // namespace vx_test
