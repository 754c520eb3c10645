#!/usr/bin/python3
"""Slow clients and password guessing against the web query server, on loopback and bounded in
connections, requests and time. klvnet is installed into a temporary folder and runs as a
program of its own; in each phase an attacking process works while another client times its
requests one after the other:

  quiet           no attack, for comparison
  one address     N connections from 127.0.0.1 that trickle their request heads a byte at a time
                  and open again whenever the server closes them
  addresses       N/2 such connections, one from each of as many loopback addresses
  idle burst      N/2.5 connections, one from each of as many addresses, that send nothing
  slow bodies     40 login forms from 127.0.0.1, half announcing 1,000,000 bytes and half
                  chunked, whose bodies come a byte a second
  ten addresses   600 trickling heads from ten addresses (127.0.0.10-19), sixty each
  name guessing   wrong passwords for "anna" as fast as they are answered, each from another
                  of ten addresses (127.0.1.1-10) in turn
  own logins      from 127.0.0.3, nine wrong passwords for other users' names and then a login
                  of one's own, over and over

In the first six phases the other client asks for GET / from 127.0.0.2; in the last two it is
"anna" logging in with her password from 127.0.0.2, and a try that is not let in counts as
failed. Reports per phase the latency percentiles, the failed requests, and how the attacker
fared (connections opened, turned away with 503 or cut off with 408; for guessing, the wrong
passwords checked and the tries braked). Never run by CTest.

Usage: slowclients.py <build folder> [connections] [probe requests] [seconds per phase]"""

import multiprocessing
import os
import re
import resource
import signal
import socket
import sys
import tempfile
import time
import shutil
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import browser_test as bt  # noqa: E402

PROBE_TIMEOUT = 10  # seconds for one probe request
STEP = 0.2  # seconds between the attacker's rounds
HEAD = b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: "
BODY_HEADS = [b"POST /login.html HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n",
              b"POST /login.html HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nF4240\r\n"]
OWNER = ("anna", "anna-pw")


def slow_attacker(port, sources, mode, stop, results):
    """Holds one connection per source address in the list until stop is set: "head" trickles a
    request head a byte every STEP, "idle" sends nothing, "body" sends a form's head at once and
    its body a byte a second."""
    slots = [{"sock": None, "since": 0.0, "sent": 0, "next": 0.0} for _ in sources]
    opened = refused = cut = 0
    while not stop.is_set():
        now = time.monotonic()
        for i, (slot, source) in enumerate(zip(slots, sources)):
            s = slot["sock"]
            if s is None:
                if now - slot["since"] < 1.0:  # at most one new connection a second per slot
                    continue
                slot["since"] = now
                try:
                    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                    s.setblocking(False)
                    s.bind((source, 0))
                    s.connect_ex(("127.0.0.1", port))
                except OSError:
                    s.close()
                    continue
                slot.update(sock=s, sent=0, next=now + STEP)
                opened += 1
                continue
            try:
                answer = s.recv(256)
                if answer.startswith(b"HTTP/1.1 503"):
                    refused += 1
                elif answer.startswith(b"HTTP/1.1 408"):
                    cut += 1
                s.close()
                slot["sock"] = None
                continue
            except BlockingIOError:
                pass
            except OSError:
                s.close()
                slot["sock"] = None
                continue
            if mode == "idle" or now < slot["next"]:
                continue
            if mode == "head":
                data = HEAD[slot["sent"]:slot["sent"] + 1] if slot["sent"] < len(HEAD) else b"a"
                slot["next"] = now + STEP
            else:
                data = BODY_HEADS[i % 2] if slot["sent"] == 0 else b"a"
                slot["next"] = now + 1.0
            try:
                s.send(data)
                slot["sent"] += 1
            except (BlockingIOError, OSError):
                pass
        time.sleep(STEP / 4 if mode == "body" else STEP)
    held = sum(1 for slot in slots if slot["sock"] is not None)
    for slot in slots:
        if slot["sock"]:
            slot["sock"].close()
    results.put({"opened": opened, "refused": refused, "cut": cut, "held at the end": held})


def login(port, name, password, source):
    """Posts the login form; the answer's text, or None when the request failed."""
    body = urllib.parse.urlencode({"LoginName": name, "LoginPass": password}).encode()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=PROBE_TIMEOUT,
                                      source_address=(source, 0)) as s:
            s.sendall(b"POST /login.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                      b"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                      + str(len(body)).encode() + b"\r\n\r\n" + body)
            answer = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                answer += chunk
        return answer.decode("utf-8", "replace")
    except OSError:
        return None


def guessing_attacker(port, mode, stop, results):
    """"names": wrong passwords for the owner's name, each from the next of ten addresses;
    "own": from 127.0.0.3, nine wrong passwords for other users' names (load1 to load50), then the
    owner's own login."""
    wrong = braked = own_in = own_braked = 0
    n = 0
    while not stop.is_set():
        if mode == "names":
            source, name, password = f"127.0.1.{1 + n % 10}", OWNER[0], f"guess{n}"
        elif n % 10 == 9:
            source, name, password = "127.0.0.3", OWNER[0], OWNER[1]
        else:
            source, name, password = "127.0.0.3", f"load{1 + n % 50}", "guess"
        n += 1
        text = login(port, name, password, source) or ""
        if "Próbálja újra" in text:
            braked += 1
            own_braked += 1 if password == OWNER[1] else 0
        elif "Hibás felhasználónév vagy jelszó" in text:
            wrong += 1
        elif password == OWNER[1] and 'id="menu"' in text:
            own_in += 1
    stats = {"wrong passwords checked": wrong, "tries braked": braked}
    if mode == "own":
        stats.update({"own logins let in": own_in, "own logins braked": own_braked})
    results.put(stats)


def get_root(port):
    with socket.create_connection(("127.0.0.1", port), timeout=PROBE_TIMEOUT,
                                  source_address=("127.0.0.2", 0)) as s:
        s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        answer = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            answer += chunk
    return answer.startswith(b"HTTP/1.1 200")


def owner_login(port):
    text = login(port, *OWNER, "127.0.0.2")
    return text is not None and 'id="menu"' in text


def probe(port, ask, requests, seconds, pause):
    """Latencies in milliseconds of the probe's requests, and the number of failures."""
    times, failures = [], 0
    until = time.monotonic() + seconds
    for _ in range(requests):
        if time.monotonic() > until:
            break
        begin = time.perf_counter()
        try:
            if not ask(port):
                failures += 1
                continue
            times.append((time.perf_counter() - begin) * 1000)
        except OSError:
            failures += 1
        time.sleep(pause)
    return times, failures


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))] if ordered else float("nan")


def phase(name, port, attack, ask, requests, seconds, pause=0.01):
    stop = multiprocessing.Event()
    results = multiprocessing.Queue()
    proc = None
    if attack:
        target, args = attack
        proc = multiprocessing.Process(target=target, args=(port, *args, stop, results))
        proc.start()
        time.sleep(3)  # let the attack take hold
    times, failures = probe(port, ask, requests, seconds, pause)
    stats = {}
    if proc:
        stop.set()
        stats = results.get(timeout=60)
        proc.join(timeout=60)
    slow = sum(1 for t in times if t > 1000)
    print(f"{name:18} probe: {len(times)} answered, {failures} failed, {slow} over 1 s; {latencies(times)}"
          + (f"; attacker: {stats}" if stats else ""))
    sys.stdout.flush()


def latencies(times):
    """Percentiles of latencies in milliseconds, as the benchmarks print them."""
    return (f"ms p50 {percentile(times, 50):.1f} p90 {percentile(times, 90):.1f} p99 {percentile(times, 99):.1f} "
            f"max {max(times, default=float('nan')):.1f}")


def peak_memory(proc):
    """The peak resident memory of a running program in MiB."""
    with open(f"/proc/{proc.pid}/status") as f:
        return int(re.search(r"VmHWM:\s+(\d+)", f.read()).group(1)) / 1024


def main():
    build = sys.argv[1]
    connections = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    requests = int(sys.argv[3]) if len(sys.argv) > 3 else 500
    seconds = int(sys.argv[4]) if len(sys.argv) > 4 else 20
    # The attacker's connections and the server's live on one machine.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 8192)), hard))
    work = tempfile.mkdtemp(prefix="klvnet-slow-")
    proc = None
    try:
        app = bt.install(build, work, 50)  # listens on 127.0.0.1, any free port, logging to its file
        proc, port = bt.start_server(app)
        print(f"klvnet on port {port}; {connections} attacking connections, {requests} probe requests, "
              f"at most {seconds} s per phase")
        many = [f"127.0.{1 + i // 250}.{1 + i % 250}" for i in range(connections)]
        ten = [f"127.0.0.{10 + i % 10}" for i in range(600)]
        phase("quiet", port, None, get_root, requests, seconds)
        phase("one address", port, (slow_attacker, (["127.0.0.1"] * connections, "head")), get_root, requests,
              seconds)
        phase("addresses", port, (slow_attacker, (many[:connections // 2], "head")), get_root, requests, seconds)
        phase("idle burst", port, (slow_attacker, (many[:int(connections / 2.5)], "idle")), get_root, requests,
              seconds)
        phase("slow bodies", port, (slow_attacker, (["127.0.0.1"] * 40, "body")), get_root, requests, seconds)
        phase("ten addresses", port, (slow_attacker, (ten, "head")), get_root, requests, seconds)
        phase("name guessing", port, (guessing_attacker, ("names",)), owner_login, requests, seconds, 0.5)
        phase("own logins", port, (guessing_attacker, ("own",)), owner_login, requests, seconds, 0.5)
    finally:
        if proc:
            proc.send_signal(signal.SIGTERM)
            proc.wait(timeout=120)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
