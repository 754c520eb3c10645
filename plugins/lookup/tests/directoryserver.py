#!/usr/bin/python3
"""A small web telephone directory on loopback for the look-up plug-in's tests.

Prints its port on the first line of standard output, logs every request line (method, path,
body) to the file named by its first argument, and answers by the subscriber number ("szam")
of the query or the posted form:
  1234567  a UTF-8 page naming "Kovács János" (entities, doubled blanks)
  222333   a Windows-1250 page naming "(Szabó Ödön)"
  333444   a frame page whose frame on this server names "Keret Kft"
  444555   a frame page whose frame lies on another host
  500500   HTTP 500
  777777   an answer held back for 20 seconds (cancel test)
  121212   a page naming someone with a name of 12,000 characters
  anything else: a page without the start marker.
Requests in proxy form ("GET http://host/...") are answered the same, after a Basic proxy
login "proxyuser" / "proxy secret".
"""
import base64
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOG = open(sys.argv[1], "a", encoding="utf-8", buffering=1)


class Directory(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def answer(self, body: bytes, status=200, content_type="text/html"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_query(self, method):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("latin-1") if length else ""
        LOG.write(f"{method} {self.path} {body}\n")
        if self.path.startswith("http://"):
            expected = "Basic " + base64.b64encode(b"proxyuser:proxy secret").decode()
            if self.headers.get("Proxy-Authorization") != expected:
                self.send_response(407)
                self.send_header("Proxy-Authenticate", 'Basic realm="proxy"')
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
        url = urllib.parse.urlsplit(self.path)
        params = urllib.parse.parse_qs(url.query if method == "GET" else body, keep_blank_values=True)
        number = (params.get("szam") or params.get("n") or [""])[0]
        port = self.server.server_address[1]
        if url.path.endswith("/frame"):
            self.answer(f"<html>Összesen 1 <B>Keret  Kft</B></html>".encode())
        elif number == "1234567":
            self.answer("<html><p>Összesen: 1 találat</p><td><B>Kov&aacute;cs  J&aacute;nos</B></td></html>".encode())
        elif number == "222333":
            self.answer("<html>Összesen <b>x</b><B>(Szabó <i>Ödön</i>)</B></html>".encode("cp1250"),
                        content_type="text/html; charset=windows-1250")
        elif number == "333444":
            self.answer(f'<frameset><frame name="mainFrame" src="http://127.0.0.1:{port}/frame?n={number}">'
                        "</frameset>".encode())
        elif number == "444555":
            self.answer(f'<frameset><frame name="mainFrame" src="http://127.0.0.2:{port}/frame?n={number}">'
                        "</frameset>".encode())
        elif number == "500500":
            self.answer(b"error", status=500)
        elif number == "121212":
            name = ("Nagyon Hosszú Nevű Ügyfél " * 500)[:12000]
            self.answer(f"<html>Összesen 1 <B>{name}</B></html>".encode())
        elif number == "777777":
            time.sleep(20)
            self.answer(b"late")
        else:
            self.answer("<html>Nincs találat</html>".encode())

    def do_GET(self):
        self.handle_query("GET")

    def do_POST(self):
        self.handle_query("POST")


server = ThreadingHTTPServer(("127.0.0.1", 0), Directory)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
