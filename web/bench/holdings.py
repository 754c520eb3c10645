#!/usr/bin/python3
"""What clients can make the web query server hold, on loopback and bounded in connections and
time: klvnet is installed into a temporary folder with a busy month (100,000 calls of each
direction unless told otherwise), "admin" queries the month and shows all of it on one page
("Mind"), and then, each phase on a server of its own:

  three addresses  42 clients from three addresses (14 each) ask for the month's page and take
                   1 kB of it every 5 s; reports the bytes of the server's temporary files (read
                   off its open files), the system's send queues of its sockets, its resident
                   memory, and another address's GET / every half second
  small disk       the server's temporary folder on a file system of 300 MB of its own; 24
                   clients ask for the month's page and take nothing; reports the answers' first
                   lines, the server's resident memory and its log lines of failed answers
  no readers       40 clients ask for the month's page and take nothing: the send queues
  open files       the server under a limit of 128 open files: 60 clients of three addresses ask
                   for a file of 16 MB and take nothing, another user logs in and 60 page requests
                   come from a fourth address; reports whether the server lives, the login's answer
                   and what the pages got
  left at once     400 requests for the month's page from one address, each connection reset at
                   once; reports another address's GET of the style sheet every 50 ms, 3,000 clients
                   of a third address one after the other (for a minute at most), the server's open
                   files, and how long SIGTERM takes while it still builds

Usage: holdings.py <build folder> [calls, 100000] [phases, all: "three,disk,noread,files,reset"]
Never run by CTest."""

import os
import re
import shutil
import socket
import struct
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import browser_test as bt  # noqa: E402
import slowclients as sc  # noqa: E402

MB = 1024 * 1024


def connect(port, source, target, receive=16 * 1024):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive)
    s.bind((source, 0))
    s.settimeout(60)
    s.connect(("127.0.0.1", port))
    s.sendall(f"GET {target} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
    return s


def get(port, target, source, body=None, timeout=30):
    """Status and text of one answer on a connection of its own; (None, why) when none came."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=timeout, source_address=(source, 0)) as s:
            head = f"{'POST' if body else 'GET'} {target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
            if body:
                head += f"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: {len(body)}\r\n"
            s.sendall((head + "\r\n" + (body or "")).encode())
            answer = b""
            while chunk := s.recv(65536):
                answer += chunk
    except OSError as e:
        return None, type(e).__name__
    m = re.match(rb"HTTP/1\.1 (\d+) ", answer)
    return (int(m.group(1)) if m else None), answer.decode("utf-8", "replace")


def temporary_bytes(proc):
    """The bytes of the files without a name the server holds open."""
    total = 0
    folder = f"/proc/{proc.pid}/fd"
    for fd in os.listdir(folder):
        try:
            if "(deleted)" in os.readlink(f"{folder}/{fd}"):
                total += os.stat(f"{folder}/{fd}").st_size
        except OSError:
            pass
    return total


def send_queues(port):
    """The bytes the system holds to send on the server's sockets of the port."""
    total = 0
    with open("/proc/net/tcp") as f:
        next(f)
        for line in f:
            fields = line.split()
            if int(fields[1].split(":")[1], 16) == port:
                total += int(fields[4].split(":")[0], 16)
    return total


def resident(proc):
    with open(f"/proc/{proc.pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1)) / 1024


def open_files(proc):
    return len(os.listdir(f"/proc/{proc.pid}/fd"))


def prober(port, target, source, pause, stop, times):
    while not stop.is_set():
        begin = time.perf_counter()
        status, _ = get(port, target, source)
        times.append((time.perf_counter() - begin) * 1000 if status == 200 else None)
        stop.wait(pause)


def report_probe(name, times):
    answered = [t for t in times if t is not None]
    print(f"  {name}: {len(answered)} of {len(times)} answered; {sc.latencies(answered)}")


def server(app, prefix=()):
    proc, port = bt.start_server(app, prefix)
    return proc, port


def page_of(port):
    return f"/query.html?sessid={bt.month_query(port, 'Mind', deadline=1800)}&rt=0&Page=1"


def three_addresses(app):
    proc, port = server(app)
    try:
        page = page_of(port)
        readers = [connect(port, f"127.0.0.{(1, 3, 4)[i % 3]}", page) for i in range(42)]
        stop, times = threading.Event(), []
        probe = threading.Thread(target=prober, args=(port, "/", "127.0.0.2", 0.5, stop, times))
        probe.start()
        most = {"temporary": 0, "queues": 0, "resident": 0}
        until = time.monotonic() + 60
        while time.monotonic() < until:
            for s in readers:
                try:
                    s.recv(1024, socket.MSG_DONTWAIT)
                except OSError:
                    pass
            for _ in range(5):
                most["temporary"] = max(most["temporary"], temporary_bytes(proc))
                most["queues"] = max(most["queues"], send_queues(port))
                most["resident"] = max(most["resident"], resident(proc))
                time.sleep(1)
        stop.set()
        probe.join()
        print(f"three addresses: most held in temporary files {most['temporary'] / MB:,.0f} MB, in the send queues "
              f"{most['queues'] / MB:,.1f} MB, resident {most['resident']:,.0f} MB")
        report_probe("another address's GET /", times)
        for s in readers:
            s.close()
    finally:
        bt.stop(None, proc, None)


def small_disk(app, work):
    tmp = os.path.join(work, "smalltmp")
    os.makedirs(tmp, exist_ok=True)
    prefix = ["unshare", "-m", "--propagation", "private", "sh", "-c",
              f"mount -t tmpfs -o size=300m klvbench {tmp} && TMPDIR={tmp} exec \"$0\""]
    proc, port = server(app, prefix)
    try:
        page = page_of(port)
        readers = [connect(port, "127.0.0.1", page) for _ in range(24)]
        most = 0
        until = time.monotonic() + 60
        firsts = {}
        while time.monotonic() < until:
            most = max(most, resident(proc))
            time.sleep(1)
        for s in readers:
            s.settimeout(0.5)
            try:
                first = s.recv(64).split(b"\r\n")[0].decode()
            except OSError:
                first = "nothing yet"
            firsts[first] = firsts.get(first, 0) + 1
            s.close()
        log = open(os.path.join(app, "bin", "klvnet.log"), encoding="utf-8").read()
        failed = len(re.findall(r"failed: its temporary file", log))
        print(f"small disk: resident at most {most:,.0f} MB; answers: {firsts}; {failed} failed answers logged")
    finally:
        bt.stop(None, proc, None)


def no_readers(app):
    proc, port = server(app)
    try:
        page = page_of(port)
        readers = [connect(port, "127.0.0.1", page, receive=128 * 1024) for _ in range(40)]
        most = 0
        until = time.monotonic() + 30
        while time.monotonic() < until:
            most = max(most, send_queues(port))
            time.sleep(1)
        print(f"no readers: the send queues of 40 connections held at most {most / MB:,.1f} MB")
        for s in readers:
            s.close()
    finally:
        bt.stop(None, proc, None)


def limited_files(app):
    with open(os.path.join(app, "wwwRoot", "big.bin"), "wb") as f:
        f.write(os.urandom(16 * MB))
    proc, port = server(app, ["prlimit", "--nofile=128:128"])
    try:
        readers = []
        for i in range(60):
            try:
                readers.append(connect(port, f"127.0.0.{(1, 3, 4)[i % 3]}", "/big.bin"))
            except OSError:
                pass
        time.sleep(1)
        status, home = get(port, "/login.html", "127.0.0.2", "LoginName=anna&LoginPass=anna-pw")
        login = f"{status} " + ("home page" if 'id="menu"' in home else repr(home[:60]))
        sid = re.search(r"sessid=([0-9A-F]{32})", home or "")
        got = {}
        lock = threading.Lock()

        def page(n):
            target = ("/home.html", "/unit.html")[n % 2] + f"?sessid={sid.group(1) if sid else ''}&rt=0"
            status, text = get(port, target, "127.0.0.5")
            kind = ("error page" if "A programban hiba" in text else "page") if status == 200 else status
            with lock:
                got[kind] = got.get(kind, 0) + 1

        threads = [threading.Thread(target=page, args=(n,)) for n in range(60)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(120)
        alive = "lives" if proc.poll() is None else f"ended ({proc.returncode})"
        print(f"open files 128: the server {alive}; the login got {login}; 60 pages got {got}")
        for s in readers:
            s.close()
    finally:
        if proc.poll() is None:
            bt.stop(None, proc, None)


def left_at_once(app):
    proc, port = server(app)
    try:
        page = page_of(port)
        idle = open_files(proc)
        stop, times = threading.Event(), []
        probe = threading.Thread(target=prober, args=(port, "/style.css", "127.0.0.2", 0.05, stop, times))
        probe.start()
        begin = time.monotonic()
        for _ in range(400):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.connect(("127.0.0.1", port))
            s.sendall(f"GET {page} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            s.close()
        most = idle
        asked = refused = failed = 0
        until = time.monotonic() + 60
        while asked < 3000 and time.monotonic() < until:
            most = max(most, open_files(proc))
            status, _ = get(port, "/", "127.0.0.6", timeout=10)
            asked += 1
            refused += status == 503
            failed += status not in (200, 503)
        back = None
        until = time.monotonic() + 30
        while time.monotonic() < until:
            if open_files(proc) <= idle + 2:
                back = time.monotonic() - begin
                break
            time.sleep(0.2)
        stop.set()
        probe.join()
        print(f"left at once: {asked:,} later clients of another address (3,000 or a minute): {refused} refused, "
              f"{failed} failed; "
              f"the server held at most {most - idle} files more than idle, back to idle "
              + (f"after {back:.1f} s" if back is not None else "not within 30 s"))
        report_probe("the style sheet from another address", times)
        for _ in range(100):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.connect(("127.0.0.1", port))
            s.sendall(f"GET {page} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            s.close()
        begin = time.monotonic()
        proc.terminate()
        try:
            proc.wait(60)
            print(f"  SIGTERM while it builds: ended in {time.monotonic() - begin:.1f} s")
        except Exception:
            print("  SIGTERM while it builds: not ended within 60 s")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    build = sys.argv[1]
    calls = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    phases = sys.argv[3].split(",") if len(sys.argv) > 3 else ["three", "disk", "noread", "files", "reset"]
    work = tempfile.mkdtemp(prefix="klvnet-holdings-")
    try:
        app = bt.install(build, work, 0, calls)
        print(f"{calls} calls a month and direction")
        for name in phases:
            {"three": lambda: three_addresses(app), "disk": lambda: small_disk(app, work),
             "noread": lambda: no_readers(app), "files": lambda: limited_files(app),
             "reset": lambda: left_at_once(app)}[name]()
            sys.stdout.flush()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
