#!/usr/bin/env python3
"""A local server for trying the cross-promotion feed and for its tests.

    scripts/feed-server.py FOLDER [--port N] [--log FILE]

Serves the files of FOLDER on 127.0.0.1 (a free port unless --port is given)
and prints its address, "http://127.0.0.1:PORT/", as the first line. Paths
starting with /hang/ are never answered (a download that never arrives);
/slow/SECONDS/PATH answers PATH after a pause. With --log, every request path
is appended to FILE, one a line, in the order they arrive. In .txt files the
text "127.0.0.1:PORT" is replaced by the server's own address, so a feed in
FOLDER can point at pictures beside it.
Only loopback is served; stop it with Ctrl-C or a signal.
"""
import argparse
import http.server
import os
import sys
import threading
import time

lock = threading.Lock()


def main():
    parser = argparse.ArgumentParser(description="Serve a promotion feed on loopback.")
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--log")
    args = parser.parse_args()
    folder = os.path.abspath(args.folder)

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *a, **kw):
            super().__init__(*a, directory=folder, **kw)

        def log_message(self, *a):
            pass

        def do_GET(self):
            if args.log:
                with lock, open(args.log, "a") as log:
                    log.write(self.path + "\n")
            if self.path.startswith("/hang/"):
                time.sleep(3600)
                return
            if self.path.startswith("/slow/"):
                parts = self.path.split("/", 3)
                try:
                    time.sleep(min(float(parts[2]), 30.0))
                except (IndexError, ValueError):
                    self.send_error(400)
                    return
                self.path = "/" + (parts[3] if len(parts) > 3 else "")
            if self.path.endswith(".txt"):
                self.send_text()
                return
            super().do_GET()

        def send_text(self):
            path = os.path.realpath(os.path.join(folder, self.path.lstrip("/").split("?")[0]))
            if not path.startswith(folder + os.sep) or not os.path.isfile(path):
                self.send_error(404)
                return
            with open(path, "rb") as f:
                body = f.read().replace(b"127.0.0.1:PORT", f"127.0.0.1:{self.server.server_address[1]}".encode())
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
