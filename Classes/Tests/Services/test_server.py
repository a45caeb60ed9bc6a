#!/usr/bin/env python3
"""HTTP/HTTPS server of the download tests: listens on 127.0.0.1 (port 0 unless given), prints
"PORT <n>" on its first output line, logs every request as one JSON line to the log file, and
stops by itself after the lifetime (seconds) or when standard input closes.

Paths:
  /body?size=N                N bytes of the repeating pattern 0..250, with Content-Length
  /file?path=P[&trickle=K]    the file; its first K bytes one byte per write, 5 ms apart
  /file/NAME?path=P[...]      the same, under a last path segment of the caller's choosing
  /status/N                   status N, header "X-Test: yes", body "status"
  /auth?user=U&pw=P           Basic authentication: 401 with a Basic offer unless it matches
  /digest?user=U&pw=P         Digest authentication (realm "tests", qop auth)
  /redirect?to=URL            302 to URL
  /nolength?size=N            N bytes, no Content-Length, connection closed at the end
  /length?announce=A&size=N   Content-Length A, N bytes, then the connection closes
  /endless                    bytes until the client goes away (at most 4 GB)
  /silent                     reads the request and never answers
  /bigheader                  a header of 1 MB
  /rawstatus?line=TEXT        TEXT as the status line
  /echo                       200, body "ok" (GET and POST)
  /respond?header=N:V&hex=H   200 with each header N: V in the order given (repeats kept) and the
                              body bytes H (hexadecimal)
  /form                       parses the posted form by its own Content-Type (multipart through
                              email.parser, URL-encoded through urllib.parse.parse_qsl) and answers
                              one line per part: name, file name ("-" for none), content type and
                              bytes, each in hexadecimal of its UTF-8, separated by spaces
"""
import email.parser
import email.policy
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

LOG_LOCK = threading.Lock()
LOG_PATH = None
PATTERN = bytes(i % 251 for i in range(65536 * 4))


def log_request(handler, body):
    entry = {
        "requestline": handler.requestline,
        "method": handler.command,
        "path": handler.path,
        "headers": [[k, v] for k, v in handler.headers.items()],
        "body": body.decode("latin-1"),
    }
    with LOG_LOCK:
        with open(LOG_PATH, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")


def parse_form(content_type, body):
    """The parts of a posted form as the standard library reads them, one line each."""
    def hexed(value):
        return "-" if value is None else (value if isinstance(value, bytes) else value.encode("utf-8")).hex()
    lines = []
    if content_type.lower().startswith("multipart/"):
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
            b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
        for part in message.iter_parts():
            lines.append(" ".join([hexed(part.get_param("name", header="content-disposition")), hexed(part.get_filename()),
                                   hexed(part.get("Content-Type")), hexed(part.get_payload(decode=True) or b"")]))
    else:
        for name, value in urllib.parse.parse_qsl(body.decode("latin-1"), keep_blank_values=True, encoding="utf-8"):
            lines.append(" ".join([hexed(name), "-", hexed(content_type), hexed(value)]))
    return ("\n".join(lines) + "\n").encode("ascii")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_pattern(self, size):
        left = size
        while left > 0:
            n = min(left, len(PATTERN))
            self.wfile.write(PATTERN[:n])
            left -= n

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        log_request(self, body)
        url = urllib.parse.urlsplit(self.path)
        q = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        path = url.path
        try:
            if path == "/body":
                size = int(q.get("size", "0"))
                self.send_response(200)
                self.send_header("Content-Length", str(size))
                self.end_headers()
                self.send_pattern(size)
            elif path == "/file" or path.startswith("/file/"):
                data = open(q["path"], "rb").read()
                trickle = int(q.get("trickle", "0"))
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                for i in range(min(trickle, len(data))):
                    self.wfile.write(data[i:i + 1])
                    self.wfile.flush()
                    time.sleep(0.005)
                self.wfile.write(data[trickle:])
            elif path.startswith("/status/"):
                self.send_response(int(path[len("/status/"):]))
                self.send_header("X-Test", "yes")
                if path not in ("/status/204", "/status/304"):
                    self.send_header("Content-Length", "6")
                    self.end_headers()
                    self.wfile.write(b"status")
                else:
                    self.end_headers()
            elif path == "/auth":
                import base64
                expected = "Basic " + base64.b64encode((q["user"] + ":" + q["pw"]).encode()).decode()
                if self.headers.get("Authorization") == expected:
                    self.send_response(200)
                    self.send_header("Content-Length", "6")
                    self.end_headers()
                    self.wfile.write(b"secret")
                else:
                    self.send_response(401)
                    self.send_header("WWW-Authenticate", 'Basic realm="tests"')
                    self.send_header("Content-Length", "6")
                    self.end_headers()
                    self.wfile.write(b"denied")
            elif path == "/digest":
                import hashlib
                import re
                md5 = lambda t: hashlib.md5(t.encode()).hexdigest()
                header = self.headers.get("Authorization") or ""
                fields = dict(re.findall(r'(\w+)="?([^",]*)"?', header[7:])) if header.startswith("Digest ") else {}
                ok = False
                if fields.get("username") == q["user"] and fields.get("nonce") == "n0nce":
                    ha1 = md5(q["user"] + ":tests:" + q["pw"])
                    ha2 = md5(self.command + ":" + fields.get("uri", ""))
                    expected = md5(":".join([ha1, "n0nce", fields.get("nc", ""), fields.get("cnonce", ""), "auth", ha2]))
                    ok = fields.get("response") == expected
                if ok:
                    self.send_response(200)
                    self.send_header("Content-Length", "6")
                    self.end_headers()
                    self.wfile.write(b"digest")
                else:
                    self.send_response(401)
                    self.send_header("WWW-Authenticate", 'Digest realm="tests", nonce="n0nce", qop="auth", algorithm=MD5')
                    self.send_header("Content-Length", "6")
                    self.end_headers()
                    self.wfile.write(b"denied")
            elif path == "/redirect":
                self.send_response(302)
                self.send_header("Location", q["to"])
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif path == "/nolength":
                size = int(q.get("size", "0"))
                self.send_response(200)
                self.send_header("Connection", "close")
                self.end_headers()
                self.send_pattern(size)
                self.close_connection = True
            elif path == "/length":
                self.send_response(200)
                self.send_header("Content-Length", q["announce"])
                self.send_header("Connection", "close")
                self.end_headers()
                self.send_pattern(int(q.get("size", "0")))
                self.wfile.flush()
                self.close_connection = True
            elif path == "/endless":
                self.send_response(200)
                self.send_header("Connection", "close")
                self.end_headers()
                sent = 0
                while sent < (4 << 30):
                    self.wfile.write(PATTERN[:65536])
                    sent += 65536
                self.close_connection = True
            elif path == "/silent":
                deadline = time.time() + 120
                while time.time() < deadline:
                    time.sleep(0.05)
                self.close_connection = True
            elif path == "/bigheader":
                self.send_response(200)
                self.send_header("X-Big", "b" * (1 << 20))
                self.send_header("Content-Length", "2")
                self.end_headers()
                self.wfile.write(b"ok")
            elif path == "/respond":
                pairs = urllib.parse.parse_qsl(url.query, keep_blank_values=True)
                data = bytes.fromhex(q.get("hex", ""))
                self.send_response(200)
                for key, value in pairs:
                    if key == "header":
                        name, _, text = value.partition(":")
                        self.send_header(name, text)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
            elif path == "/form":
                data = parse_form(self.headers.get("Content-Type") or "", body)
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
            elif path == "/rawstatus":
                self.wfile.write((q["line"] + "\r\nContent-Length: 2\r\n\r\nok").encode("latin-1"))
                self.close_connection = True
            else:
                self.send_response(200)
                self.send_header("Content-Length", "2")
                self.end_headers()
                self.wfile.write(b"ok")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that go away mid-answer are part of the tests
    allow_reuse_address = True


def main():
    global LOG_PATH
    args = sys.argv[1:]
    opts = {"--port": "0", "--lifetime": "600", "--cert": None, "--key": None, "--log": os.devnull}
    i = 0
    while i < len(args):
        opts[args[i]] = args[i + 1]
        i += 2
    LOG_PATH = opts["--log"]
    server = Server(("127.0.0.1", int(opts["--port"])), Handler)
    if opts["--cert"]:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(opts["--cert"], opts["--key"])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    time.sleep(float(opts["--lifetime"]))
    os._exit(0)


if __name__ == "__main__":
    main()
