#!/usr/bin/python3
"""Slow lines against the web query server, on loopback and bounded in connections and time:
klvnet is installed into a temporary folder with a busy month (200,000 calls of each direction
unless told otherwise); "admin" shows every column and every row on one page ("Mind") and
queries the month of every extension with the workbook. Then clients from 127.0.0.1 with a
receive buffer of 16 kB and Ethernet's segments (1,460 bytes) take, each at the same slow pace:

  gzip      the result page, compressed as a browser asks for it
  page      the result page, uncompressed
  workbook  the detail workbook

while another client of the same address asks for GET / and the home page, one after the other,
every half second. Reports for each download the bytes that came against the whole answer (taken
at full speed first), whether it came whole and unchanged, how long it took and how it ended; and
the latency of the other client's requests. Whole answers at 20 kB/s take long: the compressed
page of about 2 MB a minute and a half, the uncompressed page of about 100 MB well over an hour.
Never run by CTest.

Usage: slowline.py <build folder> [kB a second, 20] [downloads, "gzip,page,workbook"] [calls, 200000]
       [hours at most, 3]"""

import gzip
import hashlib
import os
import re
import socket
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import browser_test as bt  # noqa: E402
import slowclients as sc  # noqa: E402

RECEIVE_BUFFER = 16 * 1024
SEGMENT = 1460
STEP = 0.1  # seconds between two reads of a slow client


def reference(port, target, encoding):
    """The body of an answer taken at full speed, and its digest after decoding."""
    headers = {"Accept-Encoding": encoding} if encoding else {}
    request = urllib.request.Request(f"http://127.0.0.1:{port}{target}", headers=headers)
    with urllib.request.urlopen(request, timeout=600) as r:
        body = r.read()
    return len(body), hashlib.md5(gzip.decompress(body) if encoding else body).hexdigest()


def slow_download(port, target, encoding, rate, deadline, out):
    """Takes the answer at `rate` bytes a second on a slow line; what came and how it ended."""
    begin = time.monotonic()
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, RECEIVE_BUFFER)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_MAXSEG, SEGMENT)
    s.bind(("127.0.0.1", 0))
    s.connect(("127.0.0.1", port))
    s.sendall(f"GET {target} HTTP/1.1\r\nHost: x\r\n".encode()
              + (f"Accept-Encoding: {encoding}\r\n".encode() if encoding else b"") + b"\r\n")
    s.settimeout(STEP)
    data = bytearray()
    head_end = length = None
    ended = "deadline"
    per_step = max(1, int(rate * STEP))
    next_step = time.monotonic()
    while time.monotonic() - begin < deadline:
        try:
            chunk = s.recv(per_step)
        except socket.timeout:
            chunk = None
        except OSError as e:
            ended = f"error: {e.strerror}"
            break
        if chunk == b"":
            ended = "closed by the server"
            break
        if chunk:
            data += chunk
        if head_end is None and b"\r\n\r\n" in data:
            head_end = data.index(b"\r\n\r\n") + 4
            m = re.search(rb"Content-Length: (\d+)", data[:head_end])
            length = int(m.group(1)) if m else None
        if length is not None and len(data) - head_end >= length:
            ended = "whole"
            break
        next_step += STEP
        time.sleep(max(0.0, next_step - time.monotonic()))
    s.close()
    body = bytes(data[head_end:head_end + length]) if head_end is not None and length is not None else b""
    digest = None
    if ended == "whole":
        digest = hashlib.md5(gzip.decompress(body) if encoding else body).hexdigest()
    out.update(received=len(data) - (head_end or 0), seconds=time.monotonic() - begin, ended=ended, digest=digest)


def beside(port, sid, stop, times):
    """The same address asks for GET / and the home page, one after the other, until stop."""
    while not stop.is_set():
        for target in ("/", f"/home.html?sessid={sid}"):
            begin = time.perf_counter()
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=60, source_address=("127.0.0.1", 0)) as s:
                    s.sendall(f"GET {target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n".encode())
                    answer = b""
                    while chunk := s.recv(65536):
                        answer += chunk
                times.append((time.perf_counter() - begin) * 1000 if answer.startswith(b"HTTP/1.1 200") else None)
            except OSError:
                times.append(None)
        stop.wait(0.5)


def main():
    build = sys.argv[1]
    rate = float(sys.argv[2]) * 1000 if len(sys.argv) > 2 else 20000
    wanted = sys.argv[3].split(",") if len(sys.argv) > 3 else ["gzip", "page", "workbook"]
    calls = int(sys.argv[4]) if len(sys.argv) > 4 else 200000
    deadline = float(sys.argv[5]) * 3600 if len(sys.argv) > 5 else 3 * 3600
    work = tempfile.mkdtemp(prefix="klvnet-slowline-")
    proc = None
    try:
        app = bt.install(build, work, 0, calls)
        proc, port = bt.start_server(app)
        sid = bt.month_query(port, "Mind", workbook=True, deadline=1800)
        page = f"/query.html?sessid={sid}&rt=0&Page=1"
        targets = {"gzip": (page, "gzip"), "page": (page, None), "workbook": (f"/tmp/det{sid}.xls?sessid={sid}", None)}
        print(f"klvnet on port {port}; {calls} calls a month and direction; taken at {rate / 1000:g} kB/s")
        downloads = []
        for name in wanted:
            target, encoding = targets[name]
            size, digest = reference(port, target, encoding)
            out = {}
            thread = threading.Thread(target=slow_download, args=(port, target, encoding, rate, deadline, out))
            downloads.append((name, size, digest, out, thread))
            print(f"{name:9} {size:>11,} bytes at full speed")
        sys.stdout.flush()
        stop = threading.Event()
        times = []
        probe = threading.Thread(target=beside, args=(port, sid, stop, times))
        for d in downloads:
            d[4].start()
        probe.start()
        for d in downloads:
            d[4].join()
        stop.set()
        probe.join()
        for name, size, digest, out, _ in downloads:
            unchanged = "unchanged" if out["digest"] == digest else "CHANGED" if out["digest"] else "-"
            print(f"{name:9} {out['received']:>11,} of {size:,} bytes ({100 * out['received'] / size:.1f} %) in "
                  f"{out['seconds']:.0f} s: {out['ended']}, {unchanged}")
        answered = [t for t in times if t is not None]
        print(f"the same address beside them: {len(answered)} of {len(times)} answered; {sc.latencies(answered)}")
        print(f"peak resident memory of klvnet: {sc.peak_memory(proc):.1f} MiB")
    finally:
        bt.stop(None, proc, work)


if __name__ == "__main__":
    main()
