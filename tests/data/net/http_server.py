#!/usr/bin/env python3
"""HTTP server of the download tests.

Serves one folder on 127.0.0.1 and a free port (GET only), prints
"PORT <n>" once it listens, and ends by itself after --lifetime seconds.
Every response carries "Last-Modified" (the file's time); a missing file is
404.

  --auth USER:PASSWORD  answer 401 unless basic authentication with this
                        account is sent
  --log FILE            append "<path> <Authorization header or ->" per request
Paths starting with these folders change the response of the file below them:
  /nolen/   no "Content-Length" (the body ends when the connection closes)
  /cut/     "Content-Length" of the whole file, half the body, then close
  /stall/   "Content-Length" of the whole file, half the body, then silence
"""
import argparse
import base64
import email.utils
import http.server
import os
import sys
import threading
import time
import urllib.parse


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--auth")
    ap.add_argument("--log")
    ap.add_argument("--lifetime", type=float, default=60)
    args = ap.parse_args()
    timer = threading.Timer(args.lifetime, lambda: os._exit(0))
    timer.daemon = True
    timer.start()
    expected = None
    if args.auth:
        expected = "Basic " + base64.b64encode(args.auth.encode()).decode()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *a):
            pass

        def do_GET(self):
            auth = self.headers.get("Authorization")
            if args.log:
                with open(args.log, "a") as f:
                    f.write("%s %s\n" % (self.path, auth or "-"))
            if expected is not None and auth != expected:
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="logs"')
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            path = urllib.parse.unquote(self.path.split("?")[0])
            mode = ""
            for m in ("/nolen/", "/cut/", "/stall/"):
                if path.startswith(m):
                    mode, path = m, path[len(m) - 1:]
            full = os.path.realpath(os.path.join(args.root, path.lstrip("/")))
            if not full.startswith(os.path.realpath(args.root) + os.sep) or not os.path.isfile(full):
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            with open(full, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Last-Modified", email.utils.formatdate(os.path.getmtime(full), usegmt=True))
            if mode != "/nolen/":
                self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if mode in ("/cut/", "/stall/"):
                self.wfile.write(data[: len(data) // 2])
                self.wfile.flush()
                if mode == "/stall/":
                    time.sleep(args.lifetime)
                return
            self.wfile.write(data)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
