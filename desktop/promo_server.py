#!/usr/bin/env python3
"""A stand-in for the publisher's web server, for play and tests.

Serves the files of one folder on loopback: a request for /a/b.txt answers the
file FOLDER/a/b.txt. In text files (.txt, .xml) the marker @SERVER@ becomes this
server's own base address, so rule files can point at pictures served here.
Switches make a path misbehave, for trying out how the game copes:

  --status PATH=CODE    answer CODE (404, 500 ...) with a short body
  --stall PATH          accept the request and never answer
  --short PATH          announce the whole body but send only half of it
  --huge PATH=BYTES     answer a body of BYTES bytes (streamed, not held)
  --redirect PATH=N     redirect N times, then answer the file
  --redirect-loop PATH  redirect to itself forever

Prints "port N" on standard output once it listens (--port 0: a free port).
"""

import argparse
import os
import select
import signal
import socket
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TEXT_SUFFIXES = (".txt", ".xml")
SERVER_MARKER = b"@SERVER@"
CHUNK = 64 * 1024


def path_value(text, what):
    path, sep, value = text.rpartition("=")
    if not sep or not path.startswith("/"):
        raise argparse.ArgumentTypeError(f"{what} wants PATH=VALUE, got {text!r}")
    try:
        number = int(value)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{what}: {value!r} is not a number") from None
    if number < 0:
        raise argparse.ArgumentTypeError(f"{what}: {value!r} is negative")
    return path, number


def parse_args(argv):
    p = argparse.ArgumentParser(description="Sample publisher server (loopback only).")
    p.add_argument("folder", help="folder whose files are served")
    p.add_argument("--port", type=int, default=0, help="port to bind (0: a free one)")
    p.add_argument("--quiet", action="store_true", help="no request log on standard error")
    p.add_argument("--status", action="append", default=[], metavar="PATH=CODE",
                   type=lambda t: path_value(t, "--status"))
    p.add_argument("--stall", action="append", default=[], metavar="PATH")
    p.add_argument("--short", action="append", default=[], metavar="PATH")
    p.add_argument("--huge", action="append", default=[], metavar="PATH=BYTES",
                   type=lambda t: path_value(t, "--huge"))
    p.add_argument("--redirect", action="append", default=[], metavar="PATH=N",
                   type=lambda t: path_value(t, "--redirect"))
    p.add_argument("--redirect-loop", action="append", default=[], metavar="PATH")
    args = p.parse_args(argv)
    if not os.path.isdir(args.folder):
        p.error(f"not a folder: {args.folder}")
    if not 0 <= args.port <= 65535:
        p.error(f"bad port: {args.port}")
    return args


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "PublisherSample/1"

    def end_headers(self):
        # Any page may read the answers: the game in a browser is served from
        # another port than this server.
        self.send_header("Access-Control-Allow-Origin", "*")
        super().end_headers()

    def log_message(self, fmt, *args):
        if not self.server.quiet:
            sys.stderr.write("promo_server: " + (fmt % args) + "\n")

    def send_body(self, code, body, content_type="text/plain"):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        path = urllib.parse.unquote(parts.path)
        query = urllib.parse.parse_qs(parts.query)
        rules = self.server.rules

        if path in rules["stall"]:
            self.hold_until_client_leaves()
            return
        if path in rules["status"]:
            self.send_body(rules["status"][path], b"no\n")
            return
        if path in rules["redirect_loop"]:
            self.redirect(parts.path)
            return
        if path in rules["redirect"]:
            left = int(query.get("hops", [rules["redirect"][path]])[0])
            if left > 0:
                self.redirect(f"{parts.path}?hops={left - 1}")
                return
        if path in rules["huge"]:
            self.send_huge(rules["huge"][path])
            return

        body = self.read_file(path)
        if body is None:
            self.send_body(404, b"not found\n")
            return
        if path in rules["short"]:
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        kind = "image/png" if path.endswith(".png") else "text/plain"
        self.send_body(200, body, kind)

    # Answers nothing; returns once the client has closed the connection.
    def hold_until_client_leaves(self):
        self.close_connection = True
        while not self.server.stopping.is_set():
            readable, _, _ = select.select([self.connection], [], [], 0.2)
            if readable:
                try:
                    if not self.connection.recv(1024, socket.MSG_PEEK):
                        return
                except OSError:
                    return

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def send_huge(self, size):
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        chunk = b"x" * CHUNK
        sent = 0
        try:
            while sent < size and not self.server.stopping.is_set():
                n = min(CHUNK, size - sent)
                self.wfile.write(chunk[:n])
                sent += n
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True

    # The file under the served folder, or None. Nothing outside it is served.
    def read_file(self, path):
        root = self.server.root
        full = os.path.realpath(os.path.join(root, path.lstrip("/")))
        if full != root and not full.startswith(root + os.sep):
            return None
        if not os.path.isfile(full):
            return None
        with open(full, "rb") as f:
            body = f.read()
        if full.endswith(TEXT_SUFFIXES):
            body = body.replace(SERVER_MARKER, self.server.base.encode())
        return body


def main(argv):
    args = parse_args(argv)
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.root = os.path.realpath(args.folder)
    server.quiet = args.quiet
    server.stopping = threading.Event()
    port = server.server_address[1]
    server.base = f"http://127.0.0.1:{port}"
    server.rules = {
        "status": dict(args.status),
        "stall": set(args.stall),
        "short": set(args.short),
        "huge": dict(args.huge),
        "redirect": dict(args.redirect),
        "redirect_loop": set(args.redirect_loop),
    }

    def stop(*_):
        # Nothing to save: end at once, stalled answers included.
        sys.stdout.flush()
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    print(f"port {port}", flush=True)
    server.serve_forever(poll_interval=0.1)
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
