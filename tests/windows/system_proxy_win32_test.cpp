// The Internet Settings that Chromium follows on Windows under its "system"
// proxy setting, written where the settings dialog keeps them (the user's
// DefaultConnectionSettings, which WinHTTP reads) and read back through
// BrowserSystemProxy.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "system_proxy.h"

namespace {

constexpr const wchar_t kConnections[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr const wchar_t kSettings[] = L"DefaultConnectionSettings";

// The settings' flags.
constexpr DWORD kDirect = 1, kProxy = 2, kScript = 4, kDetect = 8;

void Append(std::vector<BYTE>& blob, DWORD value) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&value);
  blob.insert(blob.end(), bytes, bytes + sizeof value);
}

void Append(std::vector<BYTE>& blob, const std::string& text) {
  Append(blob, static_cast<DWORD>(text.size()));
  blob.insert(blob.end(), text.begin(), text.end());
}

// Writes the current user's LAN settings: the version (0x46), a counter,
// the flags, then the proxy server, its exceptions and the setup script,
// each as a length and its bytes.
bool SetInternetSettings(DWORD flags, const std::string& server, const std::string& script) {
  std::vector<BYTE> blob;
  Append(blob, 0x46);
  Append(blob, 0);
  Append(blob, flags);
  Append(blob, server);
  Append(blob, std::string());
  Append(blob, script);
  for (int i = 0; i < 8; ++i) Append(blob, 0);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kConnections, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const bool written = RegSetValueExW(key, kSettings, 0, REG_BINARY, blob.data(),
                                      static_cast<DWORD>(blob.size())) == ERROR_SUCCESS;
  RegCloseKey(key);
  return written;
}

void RemoveInternetSettings() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kConnections, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, kSettings);
  RegCloseKey(key);
}

struct Case {
  const char* what;
  DWORD flags;
  const char* server;
  const char* script;
  bool may_be_used;
  const char* named;
};

const Case kCases[] = {
    {"no proxy, nothing detected", kDirect, "", "", false, "no proxy"},
    {"a proxy server", kDirect | kProxy, "127.0.0.30:3128", "", true, "proxy server"},
    {"a proxy server switched off", kDirect, "127.0.0.30:3128", "", false, "no proxy"},
    {"a setup script", kDirect | kScript, "", "http://wpad.example/proxy.pac", true,
     "setup script"},
    {"automatically detect settings", kDirect | kDetect, "", "", true,
     "Automatically detect settings"},
};

TEST(SystemProxyWin32Test, ReadsTheInternetSettingsAsChromiumDoes) {
  for (const Case& c : kCases) {
    ASSERT_TRUE(SetInternetSettings(c.flags, c.server, c.script))
        << c.what << ": error " << GetLastError();
    const SystemProxy proxy = BrowserSystemProxy();
    EXPECT_EQ(proxy.may_be_used, c.may_be_used) << c.what << ": " << proxy.why;
    EXPECT_NE(proxy.why.find(c.named), std::string::npos) << c.what << ": " << proxy.why;
  }
  // None written at all, as in a new account: Windows looks for a proxy.
  RemoveInternetSettings();
  const SystemProxy none = BrowserSystemProxy();
  EXPECT_TRUE(none.may_be_used) << none.why;
}

}  // namespace
