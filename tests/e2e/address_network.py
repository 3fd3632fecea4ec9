"""The test network of the address cases, inside the tests' private network
namespace: web servers on loopback addresses (IPv4 and an IPv6 address of
the namespace's own), a server that sends the browser on to another, and an
HTTP proxy that carries only the test's pages and tells which it carried.

    add_namespace_addresses()        # the IPv6 address the pages need
    servers = WebServers({("127.0.0.17", 80): {"/go": Redirect(url)}})
    proxy = Proxy("127.0.0.30", 3128)
    ...; proxy.carried  -> ["GET http://zweite.pages.korvalin.test/...", ...]
"""

import http.server
import select
import socket
import socketserver
import subprocess
import threading
from urllib.parse import urlsplit

from pages import page_html, start_server

# An IPv6 address of the namespace for the pages reached over IPv6. The
# browsers use IPv6 only where the system has a global IPv6 address and a
# route, and the C library's lookup (AI_ADDRCONFIG) then gives IPv4
# addresses only where the system has one beside loopback's 127.0.0.1: so
# one of each on loopback, and a default IPv6 route to loopback, which
# takes no packet off the namespace.
IPV6_ADDRESS = "2001:db8::1"
_NAMESPACE_SETUP = (
    ["ip", "address", "add", "192.0.2.1/32", "dev", "lo"],
    ["ip", "-6", "address", "add", f"{IPV6_ADDRESS}/128", "dev", "lo"],
    ["ip", "-6", "route", "add", "default", "dev", "lo"],
)

# What the proxy carries: the test's own pages, nothing else (the browsers
# would send their own services' requests through it too).
_CARRIED_DOMAIN = ".pages.korvalin.test"


def add_namespace_addresses():
    for argv in _NAMESPACE_SETUP:
        result = subprocess.run(argv, capture_output=True, text=True)
        if result.returncode != 0 and "exists" not in result.stderr:
            raise AssertionError(f"{' '.join(argv)}: {result.stderr.strip()}")


class Page:
    def __init__(self, title, shown):
        self.body = page_html(title, shown)


class Redirect:
    def __init__(self, location):
        self.location = location


def _handler(routes):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            answer = routes.get(self.path.split("?")[0], routes.get("*"))
            if isinstance(answer, Redirect):
                self.send_response(302)
                self.send_header("Location", answer.location)
                body = b""
            else:
                self.send_response(200 if answer else 404)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                body = answer.body if answer else b""
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    return Handler


class WebServers:
    """One server on each (address, port) of `sites` = {(address, port):
    {path: Page or Redirect}} (the path "*" for any other), or with `tls` (a
    server SSLContext) HTTPS."""

    def __init__(self, sites, tls=None):
        self._servers = [start_server(address, port, _handler(routes), tls)
                         for (address, port), routes in sites.items()]

    def close(self):
        for server in self._servers:
            server.shutdown()
            server.server_close()


def _pipe(a, b):
    """Copies bytes both ways until either side closes."""
    try:
        while True:
            ready, _, _ = select.select([a, b], [], [], 30)
            if not ready:
                return
            for side in ready:
                data = side.recv(65536)
                if not data:
                    return
                (b if side is a else a).sendall(data)
    except OSError:
        pass


class Proxy:
    """An HTTP proxy on `address`:`port`, as a person's organisation runs
    one: GET with a whole address and CONNECT for https, one request a
    connection. `carried` lists what it passed on."""

    def __init__(self, address, port):
        self.address, self.port = address, port
        self.carried = []
        proxy = self

        class Handler(socketserver.StreamRequestHandler):
            def handle(self):
                line = self.rfile.readline().decode("latin-1").strip()
                headers = []
                while True:
                    header = self.rfile.readline()
                    if header in (b"\r\n", b"\n", b""):
                        break
                    headers.append(header)
                try:
                    method, target, _ = line.split(" ", 2)
                except ValueError:
                    return
                host, port, path = proxy._target(method, target)
                if not host.endswith(_CARRIED_DOMAIN):
                    self.wfile.write(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n"
                                     b"Connection: close\r\n\r\n")
                    return
                proxy.carried.append(f"{method} {target}")
                with socket.create_connection((host, port), 10) as upstream:
                    if method == "CONNECT":
                        self.wfile.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
                        self.wfile.flush()
                    else:
                        kept = [h for h in headers if not h.lower().startswith(
                            (b"proxy-", b"connection:", b"keep-alive:"))]
                        upstream.sendall(f"{method} {path} HTTP/1.1\r\n".encode() +
                                         b"".join(kept) + b"Connection: close\r\n\r\n")
                    _pipe(self.connection, upstream)

        class Server(socketserver.ThreadingTCPServer):
            allow_reuse_address = True
            daemon_threads = True

        self._server = Server((address, port), Handler)
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    @staticmethod
    def _target(method, target):
        if method == "CONNECT":
            host, _, port = target.rpartition(":")
            return host, int(port), ""
        parts = urlsplit(target)
        path = parts.path or "/"
        return parts.hostname or "", parts.port or 80, path + (f"?{parts.query}" if parts.query
                                                               else "")

    def close(self):
        self._server.shutdown()
        self._server.server_close()
