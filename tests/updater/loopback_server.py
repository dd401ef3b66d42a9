#!/usr/bin/env python3
"""Loopback HTTP and HTTPS server for the updater tests (standard library only).

Usage: loopback_server.py WORKDIR

Makes a test CA, a server certificate for 127.0.0.1 and localhost signed by it, and a second,
unrelated CA (WORKDIR/ca.pem, WORKDIR/other_ca.pem) with the openssl command, then listens on
127.0.0.1 with ports chosen by the system and prints one line "PORTS {http} {https}". It serves
until its standard input is closed, so it never outlives the test that started it.

Paths (the same on both ports):
  /status/CODE      that status with a five-byte body
  /bytes/N          N bytes of the test pattern with Content-Length
  /chunked/N        N bytes of the test pattern, chunked, no Content-Length
  /declare/N        declares Content-Length N, sends at most 1 MiB of it, then closes
  /drop/N           declares Content-Length N, sends half of it, then drops the connection
  /redirect?to=URL  302 to URL
  /loop             302 to itself, without end
  /slow             declares 1000000 bytes and sends 10 bytes every 0.2 s until the client goes
                    (at most 10 minutes): only a time limit or a cancellation ends it
  /static/NAME      the file WORKDIR/static/NAME
The test pattern: byte i is i % 251.
"""
import http.server
import os
import socket
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

WORKDIR = sys.argv[1]
PATTERN_PERIOD = 251
MIB = 1024 * 1024
_pattern = None
_pattern_lock = threading.Lock()


def pattern(n):
    global _pattern
    with _pattern_lock:
        if _pattern is None or len(_pattern) < n:
            period = bytes(range(PATTERN_PERIOD))
            _pattern = period * (max(n, MIB) // PATTERN_PERIOD + 1)
    return memoryview(_pattern)[:n]


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, cwd=WORKDIR,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates():
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    for name in ("ca", "other_ca"):
        openssl("req", "-x509", *ec, "-keyout", name + ".key", "-out", name + ".pem",
                "-days", "2", "-subj", "/CN=Tolmark updater test " + name)
    openssl("req", "-new", *ec, "-keyout", "server.key", "-out", "server.csr",
            "-subj", "/CN=localhost")
    with open(os.path.join(WORKDIR, "server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-days", "2", "-extfile", "server.ext", "-out", "server.pem")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        self.request.settimeout(30)
        if isinstance(self.request, ssl.SSLSocket):
            try:
                self.request.do_handshake()
            except (ssl.SSLError, OSError):
                self.request.close()
                raise
        super().setup()

    def log_message(self, *args):
        pass

    def send_head(self, code, length=None, extra=()):
        self.send_response(code)
        if length is not None:
            self.send_header("Content-Length", str(length))
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True

    def write_pattern(self, n):
        data = pattern(n)
        for start in range(0, n, MIB):
            self.wfile.write(data[start:start + MIB])

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.strip("/").split("/")
        try:
            self.route(parts, urllib.parse.parse_qs(url.query))
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, socket.timeout):
            pass

    def route(self, parts, query):
        kind = parts[0]
        arg = parts[1] if len(parts) > 1 else ""
        if kind == "status":
            self.send_head(int(arg), 5)
            self.wfile.write(b"error")
        elif kind == "bytes":
            self.send_head(200, int(arg))
            self.write_pattern(int(arg))
        elif kind == "chunked":
            n = int(arg)
            self.send_head(200, None, [("Transfer-Encoding", "chunked")])
            data = pattern(n)
            for start in range(0, n, MIB):
                piece = data[start:start + MIB]
                self.wfile.write(b"%x\r\n" % len(piece))
                self.wfile.write(piece)
                self.wfile.write(b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
        elif kind == "declare":
            self.send_head(200, int(arg))
            self.write_pattern(min(int(arg), MIB))
        elif kind == "drop":
            n = int(arg)
            self.send_head(200, n)
            self.write_pattern(n // 2)
            self.wfile.flush()
            self.request.shutdown(socket.SHUT_RDWR)
        elif kind == "redirect":
            self.send_head(302, 0, [("Location", query["to"][0])])
        elif kind == "loop":
            self.send_head(302, 0, [("Location", "/loop")])
        elif kind == "slow":
            self.send_head(200, 1000000)
            deadline = time.monotonic() + 600
            while time.monotonic() < deadline:
                self.wfile.write(b"0123456789")
                self.wfile.flush()
                time.sleep(0.2)
        elif kind == "static":
            with open(os.path.join(WORKDIR, "static", os.path.basename(arg)), "rb") as f:
                body = f.read()
            self.send_head(200, len(body))
            self.wfile.write(body)
        else:
            self.send_head(404, 0)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and dropped connections are part of the tests


def main():
    os.makedirs(os.path.join(WORKDIR, "static"), exist_ok=True)
    make_certificates()
    plain = Server(("127.0.0.1", 0), Handler)
    secure = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(WORKDIR, "server.pem"),
                            os.path.join(WORKDIR, "server.key"))
    secure.socket = context.wrap_socket(secure.socket, server_side=True,
                                        do_handshake_on_connect=False)
    for server in (plain, secure):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORTS %d %d" % (plain.server_address[1], secure.server_address[1]), flush=True)
    sys.stdin.read()  # returns when the test closes our standard input or exits


if __name__ == "__main__":
    main()
