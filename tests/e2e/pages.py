"""Small web servers on loopback for the browsers' pages: plain HTTP on
port 80, or HTTPS on port 443 with a self-signed certificate made for the
test, which the browser is told to accept.

    pages = PageServers({("127.0.0.1", "/"): "Erste Seite"})
    secure = PageServers({("127.0.0.3", "/"): "Sichere Seite"},
                         tls=self_signed_tls(desktop, "secure.pages.korvalin.test"))
"""

import html
import http.server
import os
import socket
import ssl
import subprocess
import threading


def page_html(title, address, script=""):
    """A page with `title` that shows its own address large, so that a
    picture of it says which page it is; `script` runs once it has loaded
    (what a hostile page does to its own address or title)."""
    run = f"<script>addEventListener(\"load\", () => {{ {script} }});</script>" if script else ""
    return (f"<!doctype html><html><head><meta charset=\"utf-8\"><title>{html.escape(title)}"
            f"</title>{run}</head><body style=\"font-family:sans-serif;background:#eef\">"
            f"<h1>{html.escape(title)}</h1><p style=\"font-size:28px\">{html.escape(address)}</p>"
            f"</body></html>").encode()


def self_signed_tls(desktop, name):
    """A server TLS context with a fresh self-signed certificate for the
    host `name`, its files in the desktop's directory."""
    cert, key = desktop.path(f"{name}.crt"), desktop.path(f"{name}.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", f"/CN={name}", "-addext", f"subjectAltName=DNS:{name}",
                    "-keyout", key, "-out", cert],
                   stdin=subprocess.DEVNULL, capture_output=True, timeout=60, check=True)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


class _Ipv6Server(http.server.ThreadingHTTPServer):
    address_family = socket.AF_INET6


def start_server(address, port, handler, tls=None):
    """A threading web server on `address` (IPv4 or IPv6) and `port` with
    `handler`, over TLS with `tls` (a server SSLContext); it serves until
    shut down."""
    kind = _Ipv6Server if ":" in address else http.server.ThreadingHTTPServer
    server = kind((address, port), handler)
    if tls:
        # The handshake happens on the first read, in the thread of its
        # connection, so a slow client never holds up the others.
        server.socket = tls.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class PageServers:
    """One web server on each loopback address named in `pages` =
    {(address, path): title or (title, script)}: HTTP on port 80, or with
    `tls` (a server SSLContext) HTTPS on port 443. Each page shows its title
    and address, and runs its script, if it has one, once loaded."""

    def __init__(self, pages, tls=None, names=None):
        scheme, port = ("https", 443) if tls else ("http", 80)
        self._servers = []
        for address in sorted({address for address, _ in pages}):
            shown = (names or {}).get(address, address)
            served = {path: _page(page, f"{scheme}://{shown}{path}")
                      for (a, path), page in pages.items() if a == address}
            self._servers.append(start_server(address, port, _handler(served), tls))

    def close(self):
        for server in self._servers:
            server.shutdown()
            server.server_close()


def _page(page, address):
    title, script = (page, "") if isinstance(page, str) else page
    return page_html(title, address, script)


def _handler(served):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = served.get(self.path)
            self.send_response(200 if body else 404)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body or b"")))
            self.end_headers()
            self.wfile.write(body or b"")

        def log_message(self, *args):
            pass

    return Handler
