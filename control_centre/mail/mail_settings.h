#pragma once
// The test mail's account, a setting of the centre kept in section "TestMail" of
// "OrvantisCFG.ini" in the data folder:
//
//   [TestMail]
//   Host=smtp.example.com
//   Port=587                   (missing or empty: "587")
//   User=sender@example.com    (the login name, and the sender address)
//   Password=<base64>          (the password as protected for the user by platform/secret_store.h)
//   Recipient=someone@example.com
//
// Nothing in the window edits these; they are read when a test mail starts.

#include <string>

#include "platform/env.h"

namespace centre::mail {

inline constexpr char kMailSection[] = "TestMail";
inline constexpr char kMailHostKey[] = "Host";
inline constexpr char kMailPortKey[] = "Port";
inline constexpr char kMailUserKey[] = "User";
inline constexpr char kMailPasswordKey[] = "Password";
inline constexpr char kMailRecipientKey[] = "Recipient";
inline constexpr char kDefaultMailPort[] = "587";

struct MailSettings {
  std::string host;
  std::string port = kDefaultMailPort;
  std::string user;
  std::string password;  // in clear, in memory only; wiped when the settings go
  std::string recipient;
  ~MailSettings();
};

// Reads the account from the centre's settings file. A password that cannot be read back (not
// base64, or protected for another user) reads as empty, so the login fails at the server.
MailSettings ReadMailSettings(platform::Env& env);

// The text stored under "Password" for a password; empty when the system refuses to protect it.
std::string ProtectedPasswordText(const std::string& password);

}  // namespace centre::mail
