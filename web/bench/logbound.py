#!/usr/bin/python3
"""What clients can make the web server's log do, on loopback, bounded in time: klvnet is
installed into a temporary folder with the log file on, and

- flood: one anonymous client sends requests with 8 kB paths over 8 kept-alive connections
  (wrk) for 20 s: the growth of klvnet.log and its turned-over copies, and the requests sent;
- refusals: each kind of request the server refuses is sent once from an address of its own
  (a 64 kB head, a head that never ends, a body that comes too slowly, a 100 MB body announced
  and one sent in chunks, a 9 kB request line, a form without its length, a body framed in a
  way the server does not read): the answer each got and the log lines that name its address;
  then 40 requests at once beside 60 readers that take nothing of
  a 16 MB file on a server with 128 open files, which may wait for room past their time: the
  answers they got and the refusals logged.

Never run by CTest.

Usage: logbound.py <build folder> [flood seconds, 20] [parts, "flood,refusals"]"""

import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import shutil
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import browser_test as bt  # noqa: E402

FLOOD_LUA = r"""
local path = "/" .. string.rep("a", 8000)
request = function()
  return wrk.format("GET", path)
end
"""


def log_bytes(app):
    folder = os.path.join(app, "bin")
    return sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder) if n.startswith("klvnet.log"))


def log_text(app):
    folder = os.path.join(app, "bin")
    text = ""
    for name in sorted(os.listdir(folder), reverse=True):
        if name.startswith("klvnet.log"):
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                text += f.read()
    return text


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        proc.wait(bt.DEADLINE)


def flood(build, seconds):
    work = tempfile.mkdtemp(prefix="klvnet-logflood-")
    proc = None
    try:
        app = bt.install(build, work)
        proc, port = bt.start_server(app)
        before = log_bytes(app)
        script = os.path.join(work, "flood.lua")
        with open(script, "w") as f:
            f.write(FLOOD_LUA)
        out = subprocess.run(["wrk", "-t2", "-c8", f"-d{seconds}s", "-s", script, f"http://127.0.0.1:{port}/"],
                             check=True, capture_output=True, text=True, timeout=seconds + 60).stdout
        requests = int(re.search(r"(\d+) requests in", out).group(1))
        grown = log_bytes(app) - before
        files = sorted(n for n in os.listdir(os.path.join(app, "bin")) if n.startswith("klvnet.log"))
        print(f"flood: {requests:,} requests with 8 kB paths in {seconds} s; the log grew by {grown / 1e6:,.2f} MB "
              f"({grown / max(1, requests):,.1f} bytes a request, {grown / seconds * 3600 / 1e9:,.2f} GB an hour); "
              f"log files: {', '.join(files)}")
    finally:
        if proc:
            stop(proc)
        shutil.rmtree(work, ignore_errors=True)


def connect(port, source):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    return s


def answer_of(s, wait):
    """The status line the server sent, or what happened instead."""
    s.settimeout(wait)
    data = b""
    try:
        while b"\r\n" not in data:
            chunk = s.recv(4096)
            if not chunk:
                break
            data += chunk
    except socket.timeout:
        return "nothing"
    except OSError as e:
        return f"error {e.errno}"
    return data.split(b"\r\n")[0].decode(errors="replace") or "closed"


def send_all(s, data):
    try:
        s.sendall(data)
        return True
    except OSError:
        return False


def case_big_head(port, source):
    s = connect(port, source)
    head = b"GET / HTTP/1.1\r\nHost: x\r\n" + b"".join(b"X-Filler-%d: %s\r\n" % (i, b"f" * 1000) for i in range(64))
    send_all(s, head + b"\r\n")
    return answer_of(s, 30)


def case_endless_head(port, source):
    s = connect(port, source)
    send_all(s, b"GET / HTTP/1.1\r\nHost: x\r\n")
    until = time.monotonic() + 30
    while time.monotonic() < until:
        if not send_all(s, b"X-More: y\r\n"):
            break
        s.settimeout(1)
        try:
            data = s.recv(4096)
            return data.split(b"\r\n")[0].decode(errors="replace") or "closed"
        except socket.timeout:
            continue
    return answer_of(s, 1)


def case_slow_body(port, source):
    s = connect(port, source)
    send_all(s, b"POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                b"Content-Length: 100000\r\n\r\n")
    until = time.monotonic() + 40
    while time.monotonic() < until:
        if not send_all(s, b"a"):
            break
        s.settimeout(1)
        try:
            data = s.recv(4096)
            return data.split(b"\r\n")[0].decode(errors="replace") or "closed"
        except socket.timeout:
            continue
    return answer_of(s, 1)


def case_big_body(port, source):
    s = connect(port, source)
    send_all(s, b"POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                b"Content-Length: 104857600\r\n\r\n" + b"a" * 65536)
    return answer_of(s, 30)


def case_chunked_body(port, source):
    s = connect(port, source)
    send_all(s, b"POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                b"Transfer-Encoding: chunked\r\n\r\n")
    chunk = b"10000\r\n" + b"a" * 65536 + b"\r\n"
    for _ in range(1600):  # 100 MB
        if not send_all(s, chunk):
            break
    return answer_of(s, 30)


def case_long_line(port, source):
    s = connect(port, source)
    send_all(s, b"GET /" + b"a" * 9000 + b" HTTP/1.1\r\nHost: x\r\n\r\n")
    return answer_of(s, 30)


def case_no_length(port, source):
    s = connect(port, source)
    send_all(s, b"POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n")
    return answer_of(s, 30)


def case_odd_framing(port, source):
    s = connect(port, source)
    send_all(s, b"POST /login.html HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\nxxxx")
    return answer_of(s, 30)


CASES = [
    ("a 64 kB head", case_big_head),
    ("a head that never ends", case_endless_head),
    ("a body that comes too slowly", case_slow_body),
    ("a 100 MB body announced", case_big_body),
    ("a 100 MB body in chunks", case_chunked_body),
    ("a 9 kB request line", case_long_line),
    ("a form without its length", case_no_length),
    ("a body framed as gzip", case_odd_framing),
]


def named(log, source):
    return [line for line in log.splitlines() if f" {source}]" in line]


def refusals(build):
    work = tempfile.mkdtemp(prefix="klvnet-refusals-")
    proc = None
    try:
        app = bt.install(build, work)
        proc, port = bt.start_server(app)
        results = []
        for n, (what, case) in enumerate(CASES):
            source = f"127.0.0.{100 + n}"
            results.append((what, source, case(port, source)))
        time.sleep(1)
        log = log_text(app)
        for what, source, answer in results:
            lines = named(log, source)
            print(f"{what:32} answer: {answer:40} log lines: {len(lines)}" + (f": {lines[-1][:150]}" if lines else ""))
        stop(proc)
        proc = None

        # Requests that wait for room past their time: 60 readers of three addresses that take
        # nothing hold a big file's answers and the open files of a server that has 128, while
        # 40 requests come at once from a fourth address.
        with open(os.path.join(app, "wwwRoot", "big.bin"), "wb") as f:
            f.write(os.urandom(16 * 1024 * 1024))
        proc, port = bt.start_server(app, ["prlimit", "--nofile=128:128"])
        readers = []
        for i in range(60):
            s = connect(port, f"127.0.0.{(1, 3, 4)[i % 3]}")
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            send_all(s, b"GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n")
            readers.append(s)
        time.sleep(1)
        answers = {}
        source = "127.0.0.5"

        def ask():
            s = connect(port, source)
            send_all(s, b"GET /login.html HTTP/1.1\r\nHost: x\r\n\r\n")
            first = answer_of(s, 60)
            with lock:
                answers[first] = answers.get(first, 0) + 1
            s.close()

        lock = threading.Lock()
        asking = [threading.Thread(target=ask) for _ in range(40)]
        for t in asking:
            t.start()
        for t in asking:
            t.join()
        time.sleep(1)
        lines = [line for line in named(log_text(app), source) if "Refused with 503" in line]
        print(f"{'40 requests beside 60 readers':32} answers: {answers}; 503 refusals logged: {len(lines)}"
              + (f": {lines[-1][:150]}" if lines else ""))
        for s in readers:
            s.close()
    finally:
        if proc:
            stop(proc)
        shutil.rmtree(work, ignore_errors=True)


def main():
    build = sys.argv[1]
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    parts = sys.argv[3].split(",") if len(sys.argv) > 3 else ["flood", "refusals"]
    if "flood" in parts:
        flood(build, seconds)
    if "refusals" in parts:
        refusals(build)


if __name__ == "__main__":
    main()
