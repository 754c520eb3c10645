#!/usr/bin/python3
"""An office behind one address against the web query server, on loopback and bounded in users,
requests and time: klvnet is installed into a temporary folder with as many web users as there
are people, each of whom logs in from 127.0.0.5 and then, on one connection kept alive, asks
for the home page, the query form, the login page and a picture in turn, 0.2 s after each answer.
A connection the server closes between requests (kept alive too long, or too many requests on
it) is opened again, as a browser does. Reports the requests answered, refused ("503") and
failed, the connections opened again, the requests a second and the latency percentiles of the
pages, which everybody asks for once all have logged in (a login is a slow password digest).
Never run by CTest.

Usage: office.py <build folder> [people, 200] [seconds, 20]"""

import http.client
import os
import re
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import browser_test as bt  # noqa: E402
import slowclients as sc  # noqa: E402

OFFICE = "127.0.0.5"
PAUSE = 0.2


def person(port, n, seconds, everybody, results, lock):
    """One person's browser: logs in (again after a refusal), and once everybody has, asks for
    pages on one kept-alive connection for the seconds given."""
    stats = {"answered": 0, "refused": 0, "failed": 0, "reopened": 0, "logins refused": 0, "logged in": 0}
    times = []
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30, source_address=(OFFICE, 0))

    def ask(method, target, body=None):
        headers = {"Content-Type": "application/x-www-form-urlencoded"} if body else {}
        for attempt in range(2):
            try:
                begin = time.perf_counter()
                conn.request(method, target, body, headers)
                r = conn.getresponse()
                text = r.read()
                times.append((time.perf_counter() - begin) * 1000)
                return r.status, text
            except (http.client.RemoteDisconnected, ConnectionResetError, BrokenPipeError,
                    http.client.CannotSendRequest, http.client.ResponseNotReady):
                conn.close()
                if attempt == 0:
                    stats["reopened"] += 1
        return None, b""

    sid = None
    for _ in range(50):
        status, home = ask("POST", "/login.html", f"LoginName=load{n}&LoginPass=load-pw")
        found = re.search(rb"sessid=([0-9A-F]{32})", home or b"")
        if status == 200 and found:
            sid = found.group(1).decode()
            stats["logged in"] += 1
            break
        stats["logins refused"] += 1
        time.sleep(PAUSE)
    everybody.wait()
    times.clear()
    until = time.monotonic() + seconds
    if sid:
        pages = [f"/home.html?sessid={sid}", f"/unit.html?sessid={sid}&rt=0", "/", "/images/xlsdet.png"]
        i = 0
        while time.monotonic() < until:
            status, _ = ask("GET", pages[i % len(pages)])
            i += 1
            stats["answered" if status == 200 else "refused" if status == 503 else "failed"] += 1
            time.sleep(PAUSE)
    conn.close()
    with lock:
        for k, v in stats.items():
            results[k] = results.get(k, 0) + v
        results.setdefault("times", []).extend(times)


def main():
    build = sys.argv[1]
    people = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    seconds = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    work = tempfile.mkdtemp(prefix="klvnet-office-")
    proc = None
    try:
        app = bt.install(build, work, people)
        proc, port = bt.start_server(app)
        print(f"klvnet on port {port}; {people} people behind {OFFICE}, {PAUSE} s between requests, {seconds} s")
        results, lock = {}, threading.Lock()
        everybody = threading.Barrier(people)
        threads = [threading.Thread(target=person, args=(port, n, seconds, everybody, results, lock))
                   for n in range(1, people + 1)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        asked = results["answered"] + results["refused"] + results["failed"]
        times = results["times"]
        print(f"logins: {results['logged in']} of {people} people in, {results['logins refused']} tries refused")
        print(f"{asked} requests: {results['answered']} answered, {results['refused']} refused with 503 "
              f"({100 * results['refused'] / max(1, asked):.2f} %), {results['failed']} failed; "
              f"{results['reopened']} connections opened again; {asked / seconds:.0f} requests a second; "
              f"{sc.latencies(times)}")
        print(f"peak resident memory of klvnet: {sc.peak_memory(proc):.1f} MiB")
    finally:
        bt.stop(None, proc, work)


if __name__ == "__main__":
    main()
