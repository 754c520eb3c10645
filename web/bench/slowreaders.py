#!/usr/bin/python3
"""Slow readers against the web query server, on loopback and bounded in connections, requests
and time: clients that ask for many answers on a connection at once and then do not read them,
or read them at a trickle. klvnet is installed into a temporary folder and runs as a program of
its own; in each phase an attacking process works while another client, from 127.0.0.2, times its
GET / one after the other:

  quiet              no attack, for comparison
  favicon            64 connections from 127.0.0.1 (the share of one address), each with 100
                     pipelined GET /favicon.ico that it never reads, opened again every 6 seconds
  favicon 1,000 B/s  the same, each connection reading its answers at 1,000 bytes a second
  result page        the same with a logged-in user's result page of about 131 kB in place of
                     the icon, never read
  page 1,000 B/s     the result page, read at 1,000 bytes a second
  page, 3 addresses  the never-reading result-page connections from 127.0.0.1, .3 and .4

The attacking sockets keep segments and a receive buffer as on Ethernet (TCP_MAXSEG 1448 bytes,
SO_RCVBUF 64 kB): the system then takes about 800 kB of answers into a connection before a write
has to wait, as on a network, where loopback's own 64 kB segments would let it take 4 MB. A
hundred icons (370 kB) still fit in; a hundred result pages (13 MB) do not. Reports per phase the
probe's latency percentiles, how many probes waited over a second, the failed probes, and what
the attacker sent and got; at the end klvnet's peak resident memory.
Never run by CTest.

Usage: slowreaders.py <build folder> [probe requests] [seconds per phase]"""

import os
import resource
import socket
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import browser_test as bt  # noqa: E402
import slowclients as sc  # noqa: E402

CONNECTIONS = 64  # from one address: its whole share
PIPELINED = 100  # requests written at once on each connection
REOPEN = 6.0  # seconds a connection is held before it is opened again
RECEIVE_BUFFER = 64 * 1024
SEGMENT = 1448  # bytes, as on Ethernet
READ_RATE = 1000  # bytes a second of a trickling reader
STEP = 0.1  # seconds between the attacker's rounds
PROBE_PAUSE = 0.25  # seconds between two probes


def reader_attacker(port, sources, target, rate, stop, results):
    """Holds CONNECTIONS connections from each source address; each writes PIPELINED requests
    for `target` at once and then reads nothing (rate 0) or `rate` bytes a second; every
    connection is closed and opened again after REOPEN seconds, or when the server closed it."""
    request = f"GET {target} HTTP/1.1\r\nHost: x\r\n\r\n".encode()
    slots = [{"sock": None, "since": 0.0} for _ in sources for _ in range(CONNECTIONS)]
    addresses = [a for a in sources for _ in range(CONNECTIONS)]
    opened = closed_by_server = received = 0
    per_step = max(1, int(rate * STEP))
    while not stop.is_set():
        now = time.monotonic()
        for slot, source in zip(slots, addresses):
            s = slot["sock"]
            if s is not None and now - slot["since"] >= REOPEN:
                s.close()
                s = slot["sock"] = None
            if s is None:
                try:
                    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, RECEIVE_BUFFER)
                    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_MAXSEG, SEGMENT)
                    s.bind((source, 0))
                    s.settimeout(1.0)
                    s.connect(("127.0.0.1", port))
                    s.setblocking(False)
                    s.send(request * PIPELINED)
                except OSError:
                    s.close()
                    continue
                slot.update(sock=s, since=now)
                opened += 1
                continue
            if rate == 0:
                continue
            try:
                data = s.recv(per_step)
                if not data:
                    closed_by_server += 1
                    s.close()
                    slot["sock"] = None
                received += len(data)
            except BlockingIOError:
                pass
            except OSError:
                closed_by_server += 1
                s.close()
                slot["sock"] = None
        time.sleep(STEP)
    for slot in slots:
        if slot["sock"]:
            slot["sock"].close()
    stats = {"opened": opened}
    if rate:
        stats.update({"bytes read": received, "closed by the server": closed_by_server})
    results.put(stats)


def result_page(port):
    """Logs "admin" in, shows 285 rows on a page (about 131 kB) and queries a month of every
    extension: the address of the first result page and its size in bytes."""
    page = f"/query.html?sessid={bt.month_query(port, 285)}&rt=0&Page=1"
    return page, len(bt.fetch(f"http://127.0.0.1:{port}{page}")[2].encode())


def main():
    build = sys.argv[1]
    requests = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    seconds = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 8192)), hard))
    work = tempfile.mkdtemp(prefix="klvnet-readers-")
    proc = None
    try:
        app = bt.install(build, work)
        proc, port = bt.start_server(app)
        page, size = result_page(port)
        print(f"klvnet on port {port}; {requests} probe requests at most {seconds} s per phase; "
              f"the result page has {size} bytes")
        phases = [("quiet", None),
                  ("favicon", (["127.0.0.1"], "/favicon.ico", 0)),
                  ("favicon 1,000 B/s", (["127.0.0.1"], "/favicon.ico", READ_RATE)),
                  ("result page", (["127.0.0.1"], page, 0)),
                  ("page 1,000 B/s", (["127.0.0.1"], page, READ_RATE)),
                  ("page, 3 addresses", (["127.0.0.1", "127.0.0.3", "127.0.0.4"], page, 0))]
        for name, attack in phases:
            sc.phase(name, port, (reader_attacker, attack) if attack else None, sc.get_root, requests, seconds,
                     PROBE_PAUSE)
        print(f"peak resident memory of klvnet: {sc.peak_memory(proc):.1f} MiB")
    finally:
        bt.stop(None, proc, work)


if __name__ == "__main__":
    main()
