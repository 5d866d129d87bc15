#!/usr/bin/env python3
"""Serves the page (scripts/web's build-web/page/web/site) on loopback, with the
sample publisher server beside it, and prints the address to open.

  serve.py SITE PUBLISHER_FOLDER [--port N] [--quiet]

Prints "page http://127.0.0.1:N/" once both listen; the page's ?promoPort=
names the publisher server's port for the game.
"""

import argparse
import functools
import os
import signal
import subprocess
import sys
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))


class PageHandler(SimpleHTTPRequestHandler):
    extensions_map = {**SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, fmt, *args):
        if not self.server.quiet:
            sys.stderr.write("serve: " + (fmt % args) + "\n")


def main():
    p = argparse.ArgumentParser(description="The page and the sample publisher server, on loopback.")
    p.add_argument("site")
    p.add_argument("publisher")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--quiet", action="store_true")
    args = p.parse_args()

    promo = subprocess.Popen([sys.executable, os.path.join(HERE, "..", "desktop", "promo_server.py"),
                              args.publisher, "--quiet"], stdout=subprocess.PIPE, text=True)
    line = promo.stdout.readline().split()
    if len(line) != 2 or line[0] != "port":
        sys.exit("serve: the sample publisher server did not start")
    promo_port = int(line[1])

    handler = functools.partial(PageHandler, directory=args.site)
    server = ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    server.quiet = args.quiet
    port = server.server_address[1]
    print(f"page http://127.0.0.1:{port}/?promoPort={promo_port}", flush=True)
    print(f"promo http://127.0.0.1:{promo_port}", flush=True)
    # Stopped by a signal, it stops the publisher server with it.
    signal.signal(signal.SIGTERM, lambda *_: (_ for _ in ()).throw(KeyboardInterrupt()))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        promo.terminate()
        promo.wait()


if __name__ == "__main__":
    main()
