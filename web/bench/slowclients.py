#!/usr/bin/python3
"""Slow and idle clients against the web query server, on loopback and bounded in connections,
requests and time. klvnet is installed into a temporary folder and runs as a program of its
own; in each phase an attacking process holds its connections open while another client, from
the loopback address 127.0.0.2, asks for GET / one request after the other and times each one:

  quiet        no attack, for comparison
  one address  N connections from 127.0.0.1 that trickle their request heads a byte at a time
               and open again whenever the server closes them
  addresses    N/2 such connections, one from each of as many loopback addresses
  idle burst   N/2.5 connections, one from each of as many addresses, that send nothing

Reports per phase the probe's latency percentiles, its failed requests, and how the attacker
fared (connections opened, turned away with 503 or cut off with 408). Never run by CTest.

Usage: slowclients.py <build folder> [connections] [probe requests] [seconds per phase]"""

import multiprocessing
import os
import signal
import socket
import sys
import tempfile
import time
import shutil

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import browser_test as bt  # noqa: E402

PROBE_TIMEOUT = 10  # seconds for one probe request
TRICKLE_STEP = 0.2  # seconds between the bytes of a trickling head


def attacker(port, sources, trickle, stop, results):
    """Holds one connection per source address in the list until stop is set."""
    slots = [{"sock": None, "since": 0.0, "sent": 0} for _ in sources]
    opened = refused = cut = 0
    head = b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: "
    while not stop.is_set():
        now = time.monotonic()
        for slot, source in zip(slots, sources):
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
                slot["sock"], slot["sent"] = s, 0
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
            if trickle:
                data = head[slot["sent"]:slot["sent"] + 1] if slot["sent"] < len(head) else b"a"
                try:
                    s.send(data)
                    slot["sent"] += 1
                except (BlockingIOError, OSError):
                    pass
        time.sleep(TRICKLE_STEP)
    held = sum(1 for slot in slots if slot["sock"] is not None)
    for slot in slots:
        if slot["sock"]:
            slot["sock"].close()
    results.put({"opened": opened, "refused": refused, "cut": cut, "held at the end": held})


def probe(port, requests, seconds):
    """Latencies in milliseconds of GET / from 127.0.0.2, and the number of failures."""
    times, failures = [], 0
    until = time.monotonic() + seconds
    for _ in range(requests):
        if time.monotonic() > until:
            break
        begin = time.perf_counter()
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=PROBE_TIMEOUT,
                                          source_address=("127.0.0.2", 0)) as s:
                s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                answer = b""
                while True:
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    answer += chunk
            if not answer.startswith(b"HTTP/1.1 200"):
                failures += 1
                continue
            times.append((time.perf_counter() - begin) * 1000)
        except OSError:
            failures += 1
        time.sleep(0.01)
    return times, failures


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))] if ordered else float("nan")


def phase(name, port, sources, trickle, requests, seconds):
    stop = multiprocessing.Event()
    results = multiprocessing.Queue()
    proc = None
    if sources:
        proc = multiprocessing.Process(target=attacker, args=(port, sources, trickle, stop, results))
        proc.start()
        time.sleep(2)  # let the attack take hold
    times, failures = probe(port, requests, seconds)
    attack = {}
    if proc:
        stop.set()
        attack = results.get(timeout=30)
        proc.join(timeout=30)
    print(f"{name:12} probe: {len(times)} answered, {failures} failed; ms p50 {percentile(times, 50):.1f} "
          f"p99 {percentile(times, 99):.1f} max {max(times, default=float('nan')):.1f}"
          + (f"; attacker: {attack}" if attack else ""))
    sys.stdout.flush()


def main():
    build = sys.argv[1]
    connections = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    requests = int(sys.argv[3]) if len(sys.argv) > 3 else 500
    seconds = int(sys.argv[4]) if len(sys.argv) > 4 else 20
    work = tempfile.mkdtemp(prefix="klvnet-slow-")
    proc = None
    try:
        app = bt.install(build, work)  # listens on 127.0.0.1, any free port, logging to its file
        proc, port = bt.start_server(app)
        print(f"klvnet on port {port}; {connections} attacking connections, {requests} probe requests, "
              f"at most {seconds} s per phase")
        many = [f"127.0.{1 + i // 250}.{1 + i % 250}" for i in range(connections)]
        phase("quiet", port, [], False, requests, seconds)
        phase("one address", port, ["127.0.0.1"] * connections, True, requests, seconds)
        phase("addresses", port, many[:connections // 2], True, requests, seconds)
        phase("idle burst", port, many[:int(connections / 2.5)], False, requests, seconds)
    finally:
        if proc:
            proc.send_signal(signal.SIGTERM)
            proc.wait(timeout=120)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
