#!/usr/bin/python3
"""The web query server's limits, with the server as a program of its own on loopback, bounded in
connections and time:

  open files   under a limit of 128 open files (prlimit), 60 clients of three addresses take a
               large file and read nothing, while another user logs in and asks for pages from
               two other addresses: the server stays up, the login is answered with the home
               page, and every page is the page or "503" (never "404", an error page or a cut
               connection)
  left at once 200 requests for the month's result page whose clients reset their connections
               at once: another address is answered, and the server lets go of their files
               without building their pages (it spends less processor time on them than on 20
               of them built)
  SIGTERM      while 40 clients wait for the month's result page, SIGTERM ends the server
               within 5 s

Usage: limits_test.py <build folder>"""

import os
import re
import shutil
import socket
import struct
import sys
import tempfile
import threading
import time

from browser_test import DEADLINE, install, month_query, start_server, wait_for

CALLS = 30000  # of a month and direction: a result page of all of them takes a while to build


def ask(port, target, source, body=None):
    """The status and text of one answer on a connection of its own; (None, "") when the server
    closed it without an answer."""
    with socket.create_connection(("127.0.0.1", port), timeout=DEADLINE, source_address=(source, 0)) as s:
        head = f"{'POST' if body else 'GET'} {target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
        if body:
            head += f"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: {len(body)}\r\n"
        s.sendall((head + "\r\n" + (body or "")).encode())
        answer = b""
        try:
            while chunk := s.recv(65536):
                answer += chunk
        except ConnectionResetError:
            pass
    m = re.match(rb"HTTP/1\.1 (\d+) ", answer)
    return (int(m.group(1)) if m else None), answer.decode("utf-8", "replace")


def open_files(proc):
    """The files the server holds open, but for the stores' files: the connections to the stores
    that the pages keep open between pages are bounded on their own."""
    folder = f"/proc/{proc.pid}/fd"
    held = 0
    for fd in os.listdir(folder):
        try:
            target = os.readlink(os.path.join(folder, fd))
        except OSError:
            continue
        held += "kalvora.sqlite" not in target
    return held


def reader(port, source, target):
    """A client that asks for an answer and reads nothing of it, on a small receive buffer."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16 * 1024)
    s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    s.sendall(f"GET {target} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
    return s


def reset(s):
    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    s.close()


def end(proc):
    """Ends the server as a service manager does, if it still runs."""
    if proc.poll() is None:
        proc.terminate()
        proc.wait(DEADLINE)


def is_page(status, text, mark):
    """The page itself, or "503"."""
    return status == 503 or (status == 200 and mark in text and "A programban hiba" not in text)


def open_files_limit(app):
    proc, port = start_server(app, ["prlimit", "--nofile=128:128"])
    try:
        log = open(os.path.join(app, "bin", "klvnet.log"), encoding="utf-8").read()
        assert "Open files allowed: 128" in log, "the server says what the limit leaves it"
        with open(os.path.join(app, "wwwRoot", "big.bin"), "wb") as f:
            f.write(os.urandom(4 * 1024 * 1024))
        readers = [reader(port, f"127.0.0.{(1, 3, 4)[i % 3]}", "/big.bin") for i in range(60)]
        time.sleep(0.5)
        assert proc.poll() is None, "klvnet ended under the readers"

        status, home = ask(port, "/login.html", "127.0.0.2", "LoginName=anna&LoginPass=anna-pw")
        assert status == 200 and 'id="menu"' in home, f"the login got {status}: {home[:200]}"
        sid = re.search(r"sessid=([0-9A-F]{32})", home).group(1)
        pages = {"/home.html": 'id="menu"', "/unit.html": 'name="token"'}
        answers = []

        def office(n):
            target = list(pages)[n % 2]
            status, text = ask(port, f"{target}?sessid={sid}&rt=0", "127.0.0.5")
            answers.append((target, status, is_page(status, text, pages[target])))

        threads = [threading.Thread(target=office, args=(n,)) for n in range(30)]
        for t in threads:
            t.start()
        for n in range(20):
            target = list(pages)[n % 2]
            status, text = ask(port, f"{target}?sessid={sid}&rt=0", "127.0.0.2")
            answers.append((target, status, is_page(status, text, pages[target])))
        for t in threads:
            t.join(DEADLINE)
        wrong = [a for a in answers if not a[2]]
        assert not wrong, f"{len(wrong)} of {len(answers)} pages answered otherwise: {wrong[:5]}"
        served = sum(1 for a in answers if a[1] == 200)
        assert served >= 20, f"only {served} of {len(answers)} pages served"
        assert proc.poll() is None, "klvnet ended"
        for s in readers:
            s.close()
        print(f"open files: {served} of {len(answers)} pages served, the rest 503; the login served")
    finally:
        end(proc)


def processor_time(proc):
    """The processor time the server has used, in seconds: other work on the machine does not add
    to it."""
    with open(f"/proc/{proc.pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def left_at_once(app):
    proc, port = start_server(app)
    try:
        sid = month_query(port, "Mind", deadline=300)
        page = f"/query.html?sessid={sid}&rt=0&Page=1"
        before = processor_time(proc)
        status, _ = ask(port, page, "127.0.0.3")
        assert status == 200, f"the result page got {status}"
        one = processor_time(proc) - before
        idle = open_files(proc)
        before = processor_time(proc)
        for _ in range(200):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.connect(("127.0.0.1", port))
            s.sendall(f"GET {page} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
            reset(s)
        status, _ = ask(port, "/style.css", "127.0.0.2")
        assert status == 200, f"another address got {status}"
        wait_for("the server to let go of their files", lambda: open_files(proc) <= idle + 2)
        # Counted in the server's processor time, which a busy machine does not stretch: the few
        # builds started before their resets arrived stop midway, the rest never start.
        used = processor_time(proc) - before
        assert used < 20 * one + 1, f"the reset requests took {used:.2f} s of processor, a page {one:.2f} s"
        print(f"left at once: {used:.2f} s of processor for 200 reset requests, {one:.2f} s a page")
    finally:
        end(proc)


def sigterm(app):
    proc, port = start_server(app)
    waiting = []
    try:
        sid = month_query(port, "Mind", deadline=300)
        page = f"/query.html?sessid={sid}&rt=0&Page=1"
        waiting = [reader(port, f"127.0.2.{1 + i}", page) for i in range(40)]
        time.sleep(0.5)
        begin = time.monotonic()
        proc.terminate()
        try:
            code = proc.wait(5)
        except Exception:
            raise AssertionError("klvnet did not end within 5 s of SIGTERM")
        assert code == 0, f"klvnet ended with {code}"
        print(f"SIGTERM: ended in {time.monotonic() - begin:.2f} s")
    finally:
        for s in waiting:
            s.close()
        end(proc)


def main():
    build = sys.argv[1]
    work = tempfile.mkdtemp(prefix="klvnet-limits-")
    try:
        app = install(build, work, 0, CALLS)
        open_files_limit(app)
        left_at_once(app)
        sigterm(app)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("limits: passed")


if __name__ == "__main__":
    main()
