#!/usr/bin/env python3
"""Web server of the update tests: HTTPS (certificate for "localhost") and plain HTTP on
127.0.0.1, serving the files of STATE_DIR/www. Ports go to STATE_DIR/https-port and
STATE_DIR/http-port. Besides plain files, a path prefix chooses how a file is served:

  /redirect-to-http/NAME   302 to http://localhost:HTTP_PORT/NAME
  /redirect-to-https/NAME  302 to https://localhost:HTTPS_PORT/NAME
  /partial/NAME            the whole Content-Length, then half the body, then the end
                           (so is a plain NAME while a file NAME.cut exists beside it)
  /slow/NAME               the whole Content-Length, then 4 KiB every half second, for at
                           most SLOW_SECONDS, then the end
  /nolength/NAME           the body without a Content-Length

A POST is answered 200 and its body kept as STATE_DIR/posts/<n>.body (n counting from 1),
except under /redirect-to-http/ and /redirect-to-https/ (the same 302 as above, the body
dropped) and /reject/ (500).

Every request is appended to STATE_DIR/requests.log as "METHOD PATH".
"""
import argparse
import http.server
import os
import ssl
import threading
import time

SLOW_SECONDS = 12


def make_handler(state_dir, ports):
    www = os.path.join(state_dir, "www")
    log_lock = threading.Lock()

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=www, **kwargs)

        def log_message(self, format, *args):
            pass

        def record(self):
            with log_lock, open(os.path.join(state_dir, "requests.log"), "a") as log:
                log.write("%s %s\n" % (self.command, self.path))

        def file_bytes(self, name):
            path = os.path.join(www, name.lstrip("/"))
            if not os.path.isfile(path):
                self.send_error(404)
                return None
            with open(path, "rb") as f:
                return f.read()

        def send_body(self, data, length=True):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if length:
                self.send_header("Content-Length", str(len(data)))
            self.end_headers()

        def redirect(self, url):
            self.send_response(302)
            self.send_header("Location", url)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def do_GET(self):
            self.record()
            prefix, _, name = self.path.lstrip("/").partition("/")
            if os.path.isfile(os.path.join(www, self.path.lstrip("/") + ".cut")):
                prefix, name = "partial", self.path.lstrip("/")
            try:
                if prefix == "redirect-to-http":
                    return self.redirect("http://localhost:%d/%s" % (ports["http"], name))
                if prefix == "redirect-to-https":
                    return self.redirect("https://localhost:%d/%s" % (ports["https"], name))
                if prefix in ("partial", "slow", "nolength"):
                    data = self.file_bytes(name)
                    if data is None:
                        return
                    self.send_body(data, length=prefix != "nolength")
                    if prefix == "partial":
                        self.wfile.write(data[: len(data) // 2])
                    elif prefix == "slow":
                        end = time.monotonic() + SLOW_SECONDS
                        sent = 0
                        while sent < len(data) and time.monotonic() < end:
                            self.wfile.write(data[sent : sent + 4096])
                            self.wfile.flush()
                            sent += 4096
                            time.sleep(0.5)
                    else:
                        self.wfile.write(data)
                    self.close_connection = True
                    return
                return super().do_GET()
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                self.close_connection = True

        def do_POST(self):
            self.record()
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length > 0 else b""
            prefix, _, name = self.path.lstrip("/").partition("/")
            try:
                if prefix == "redirect-to-http":
                    return self.redirect("http://localhost:%d/%s" % (ports["http"], name))
                if prefix == "redirect-to-https":
                    return self.redirect("https://localhost:%d/%s" % (ports["https"], name))
                if prefix == "reject":
                    self.send_error(500)
                    return
                with log_lock:
                    posts = os.path.join(state_dir, "posts")
                    os.makedirs(posts, exist_ok=True)
                    number = len(os.listdir(posts)) + 1
                    with open(os.path.join(posts, "%d.body.tmp" % number), "wb") as f:
                        f.write(body)
                    os.replace(os.path.join(posts, "%d.body.tmp" % number), os.path.join(posts, "%d.body" % number))
                self.send_response(200)
                self.send_header("Content-Length", "0")
                self.end_headers()
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                self.close_connection = True

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--state-dir", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    args = parser.parse_args()
    os.makedirs(os.path.join(args.state_dir, "www"), exist_ok=True)

    ports = {}
    handler = make_handler(args.state_dir, ports)
    https = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    https.socket = context.wrap_socket(https.socket, server_side=True)
    plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    ports["https"] = https.server_address[1]
    ports["http"] = plain.server_address[1]
    for server in (https, plain):
        server.daemon_threads = True
    threading.Thread(target=plain.serve_forever, daemon=True).start()
    for name in ("http", "https"):
        path = os.path.join(args.state_dir, name + "-port")
        with open(path + ".tmp", "w") as f:
            f.write(str(ports[name]))
        os.replace(path + ".tmp", path)
    https.serve_forever()


if __name__ == "__main__":
    main()
