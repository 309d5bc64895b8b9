"""A stand-in for TMDB's web API and picture service over HTTPS on 127.0.0.1:443,
for a program that reaches it by the real host names (mapped to 127.0.0.1 and
signed for by a test authority in a private mount and network namespace).

API calls are answered from the recorded JSON answers of a fixture folder, named
as the core's fixture transport names them: the path after /3/ with "/" as "_",
a search's query and year added as "__<slug>__<year>". A search with no
recording finds nothing; any other call without one is answered 404, as TMDB
answers an unknown resource. A picture named in the recordings is answered with
one of three made pictures by its kind (poster, wide, logo); anything else 404.

Usage: fake-tmdb-server.py FIXTURES PICTURES CERTIFICATE KEY READY LOG [HOLD]
PICTURES holds tall.jpg, wide.jpg and logo.png. READY is written once the server
listens; LOG gets one line per request ("<host> <path>"). While a file HOLD
exists, pictures are answered only once it is gone: a save that fetches them
waits at that step for as long as a test needs.
"""

import http.server
import json
import os
import re
import socketserver
import ssl
import sys
import time
import urllib.parse

API_HOST = "api.themoviedb.org"
IMAGE_HOST = "image.tmdb.org"
NOT_FOUND = b'{"success":false,"status_code":34,"status_message":"The resource you requested could not be found."}'
NO_RESULTS = b'{"page":1,"results":[],"total_pages":0,"total_results":0}'
AUTHENTICATED = b'{"success":true,"status_code":1,"status_message":"Success."}'


def picture_kinds(fixtures):
    """Every picture path the recordings name, with the kind of picture it is."""
    kinds = {}

    def visit(value, context):
        if isinstance(value, dict):
            for key, item in value.items():
                if isinstance(item, str) and key.endswith("_path") and item.startswith("/"):
                    where = (key + " " + context).lower()
                    if "logo" in where:
                        kinds[item[1:]] = "logo.png"
                    elif "backdrop" in where or "still" in where:
                        kinds[item[1:]] = "wide.jpg"
                    else:
                        kinds[item[1:]] = "tall.jpg"
                else:
                    visit(item, key if isinstance(item, list) else context)
        elif isinstance(value, list):
            for item in value:
                visit(item, context)

    for name in os.listdir(fixtures):
        if name.endswith(".json"):
            with open(os.path.join(fixtures, name), encoding="utf-8") as file:
                visit(json.load(file), "")
    return kinds


def slug(query):
    return re.sub(r"[^a-z0-9]+", "-", query.lower()).strip("-")


def fixture_name(path, query):
    """The recording's name for an API call, as the core's fixture transport names it."""
    inner = path[len("/3/"):] if path.startswith("/3/") else path.lstrip("/")
    inner = inner.rstrip("/")
    name = inner.replace("/", "_")
    if inner.startswith("search/"):
        items = urllib.parse.parse_qs(query, keep_blank_values=True)
        name += "__" + slug(items.get("query", [""])[0])
        year = (items.get("year") or items.get("first_air_date_year") or [""])[0].strip()
        if year:
            name += "__" + year
    return inner, name + ".json"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *_):
        pass

    def answer(self, status, body, content_type):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_GET(self):
        server = self.server
        host = (self.headers.get("Host") or "").split(":")[0].lower()
        address = urllib.parse.urlsplit(self.path)
        with open(server.log, "a", encoding="utf-8") as log:
            log.write("%s %s\n" % (host, address.path))
        if host == IMAGE_HOST:
            while server.hold and os.path.exists(server.hold):
                time.sleep(0.05)
            kind = server.pictures.get(address.path.rsplit("/", 1)[-1])
            if kind is None:
                return self.answer(404, b"", "text/plain")
            with open(os.path.join(server.picture_folder, kind), "rb") as file:
                return self.answer(200, file.read(), "image/png" if kind.endswith(".png") else "image/jpeg")
        if host != API_HOST:
            return self.answer(404, b"", "text/plain")
        inner, name = fixture_name(address.path, address.query)
        if inner == "authentication":
            return self.answer(200, AUTHENTICATED, "application/json")
        path = os.path.join(server.fixtures, name)
        if "/" not in name and os.path.isfile(path):
            with open(path, "rb") as file:
                return self.answer(200, file.read(), "application/json")
        if inner.startswith("search/"):
            return self.answer(200, NO_RESULTS, "application/json")
        return self.answer(404, NOT_FOUND, "application/json")

    do_HEAD = do_GET


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def finish_request(self, request, client_address):
        # The handshake on the connection's own thread: a client that stalls in
        # it holds up no other.
        try:
            request = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            super().finish_request(request, client_address)
        finally:
            request.close()


def main():
    fixtures, picture_folder, certificate, key, ready, log = sys.argv[1:7]
    hold = sys.argv[7] if len(sys.argv) > 7 else None
    server = Server(("127.0.0.1", 443), Handler)
    server.fixtures = fixtures
    server.picture_folder = picture_folder
    server.pictures = picture_kinds(fixtures)
    server.log = log
    server.hold = hold
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.context = context
    with open(ready, "w", encoding="utf-8") as file:
        file.write("listening\n")
    server.serve_forever()


if __name__ == "__main__":
    main()
