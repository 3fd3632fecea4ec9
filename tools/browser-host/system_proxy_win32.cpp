// The user's Internet Settings, which Chromium on Windows follows under its
// "system" proxy setting, as WinHTTP reads them for the current user.
#include <windows.h>
#include <winhttp.h>

#include "system_proxy.h"

namespace {

// Frees a string WinHTTP allocated.
struct GlobalString {
  LPWSTR text = nullptr;
  ~GlobalString() {
    if (text) GlobalFree(text);
  }
  bool Set() const { return text && *text; }
};

}  // namespace

SystemProxy BrowserSystemProxy() {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config))
    return {true, "the Internet Settings could not be read (error " +
                      std::to_string(GetLastError()) + ")"};
  const GlobalString script{config.lpszAutoConfigUrl}, server{config.lpszProxy},
      bypass{config.lpszProxyBypass};
  if (server.Set()) return {true, "the Internet Settings name a proxy server"};
  if (script.Set()) return {true, "the Internet Settings name a proxy setup script"};
  if (config.fAutoDetect)
    return {true,
            "the Internet Settings' \"Automatically detect settings\" is on, so a proxy may "
            "be found on the network"};
  return {false, "they name no proxy"};
}
