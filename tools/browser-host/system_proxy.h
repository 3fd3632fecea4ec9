// What the system's own proxy settings say, read as the browser that
// started this host reads them when its proxy setting is "system": whether
// a proxy may be used, and why. A setting that cannot be read counts as
// naming one, since a proxy taken for the server would lend every page the
// proxy's verdict.
//
// - Linux: the proxy variables of the environment (the browser's, which the
//   host inherits: auto_proxy, all_proxy, http_proxy, https_proxy,
//   ftp_proxy, SOCKS_SERVER, in either case), the desktop's setting as
//   gsettings gives org.gnome.system.proxy's mode, and KDE's kioslaverc.
//   Each is asked whichever desktop runs, since the browser picks one by
//   rules of its own. gsettings runs for at most 2 s.
// - Windows: the user's Internet Settings as WinHTTP gives them (a proxy
//   server, a setup script, or "Automatically detect settings").
#pragma once

#include "page_address.h"

SystemProxy BrowserSystemProxy();
