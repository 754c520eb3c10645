#!/usr/bin/python3
"""How the web query server shares itself among many users, on loopback and bounded in
connections and time: klvnet is installed into a temporary folder with a busy quarter (220,028
calls a month and direction unless told otherwise; "load1".."load9" are made administrators, so
that each may query every extension), and each phase runs on a server of its own, the server and
its clients on one processor (by default the eighth, 7):

  users        anna (127.0.0.2) queries February for her two extensions alone; then five users
               (load1..load5), each from an address of its own, start 4 sessions each of a
               January-February query of every extension, and anna's query runs again beside
               them. Then the same with every session from an address of its own, and with one
               person's four logins (load1..load4) from one address. Reports anna's times
               (from the post to the result page) and their ratio
  bigpage      admin's January of every extension on one page (every row: the big page) is asked
               for by 40 connections from ten addresses for a minute, each reading all of it
               (not compressed); beside them load6 asks for its own big page four times,
               compressed. Reports the answers of both, load6's times, the server's processor time
               and peak resident memory
  refusals     the server's temporary files on a file system of 300 MB of its own: two slow
               readers hold most of it with admin's big page, then 40 connections from ten
               addresses ask for that page for a minute while anna asks for her home page every
               0.1 s. Reports the answers, the server's processor time, its resident memory before,
               at its peak and 10 s after, and anna's latencies
  rights       anna's query of February shows its calls; then her right to query (RTypes 0), and
               after that her unit rights (her wwwRight.db rows), are taken away under the finished
               result: reports what the result page, its next page, the workbooks, the picture
               page and the picture answer each time
  office       50 people behind 127.0.0.5 (load1..load50, five of whom mistype every other
               password) log in, look at their home page and log out, 10 s apart, for 120 s,
               alone and then beside four processes posting wrong passwords as fast as they are
               answered, each try from the next of 1,000 addresses. Reports the correct logins let
               in, turned back ("503") and braked, and the flood's tries
  log          two (then four) addresses send requests with 8 kB paths as fast as they are
               answered for 70 s, beside a password guesser (127.0.0.7, one wrong password a
               second) and an honest user (127.0.0.2, a page a second): reports how many of the
               guesser's failed logins and of the user's request lines are in klvnet.log, whether
               the summaries name the guesser, and how much the log grew

Usage: fairness.py <build folder> [calls, 220028] [phases, all: "users,bigpage,refusals,rights,office,log"] [cpu, 7]
Never run by CTest."""

import multiprocessing
import os
import re
import shutil
import socket
import sqlite3
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import browser_test as bt  # noqa: E402
import slowclients as sc  # noqa: E402
import logbound as lb  # noqa: E402
import workledger as wl  # noqa: E402

MB = 1024 * 1024
ALL_RIGHTS = 0x100 | 0x80 | 0x40 | 0x20 | 0x10 | 0x04


def store(app):
    return sqlite3.connect(os.path.join(app, "_data", "kalvora.sqlite"), timeout=60)


def make_administrators(app, users):
    with store(app) as db:
        for user in users:
            db.execute('UPDATE "wwwUsers.db" SET "RTypes" = ? WHERE "LoginName" = ?', (ALL_RIGHTS, user))


def big_session(port, user, password, source, month=1):
    """A session of the user from the source that shows every column and every row on one page,
    with a query of the month of every extension done: its id; None when it could not be made."""
    sid, token = wl.login(port, user, password, source)
    if not sid:
        return None
    prefs = {"SavePref": "1", "MaxRows": "Mind", "token": token}
    for k in range(17):
        prefs.update({f"f{k}": str(k + 1), f"v{k}": "1"})
    wl.request(port, "POST", f"/home.html?sessid={sid}", source, urllib.parse.urlencode(prefs), keep=1000)
    if not wl.post_query(port, sid, token, source, (month, 1), (month, 31 if month == 1 else 29), wl.EXTENSIONS):
        return None
    until = time.monotonic() + 1800
    while time.monotonic() < until:
        if wl.result_shown(port, sid, source):
            return sid
        time.sleep(0.5)
    return None


def users(app, cpu):
    """anna's small query alone and beside the big queries of five users, in three shapes."""
    make_administrators(app, [f"load{n}" for n in range(1, 10)])
    shapes = [
        ("five users from an address each", [(f"load{u}", f"127.0.2.{u}") for u in range(1, 6) for _ in range(4)]),
        ("five users, every session from an address of its own",
         [(f"load{u}", f"127.0.3.{4 * (u - 1) + s + 1}") for u in range(1, 6) for s in range(4)]),
        ("one person's four logins from one address", [(f"load{u}", "127.0.4.1") for u in range(1, 5) for _ in range(4)]),
    ]
    for name, sessions in shapes:
        proc, port = wl.server(app, cpu)
        try:
            sid, token = wl.login(port, "anna", "anna-pw", "127.0.0.2")
            alone = wl.timed_query(port, sid, token, "127.0.0.2")
            logged = [(wl.login(port, user, "load-pw", source), source) for user, source in sessions]
            started = [(s, source) for (s, t), source in logged
                       if s and wl.post_query(port, s, t, source, (1, 1), (2, 29), wl.EXTENSIONS)]
            beside = wl.timed_query(port, sid, token, "127.0.0.2")
            begin = time.monotonic()
            done = 0
            while done < len(started) and time.monotonic() - begin < 900:
                done = sum(1 for s, source in started if wl.result_shown(port, s, source))
                time.sleep(1)
            ratio = f"{beside / alone:.1f}x" if alone and beside else "-"
            print(f"users, {name}: anna's February alone {alone or float('nan'):.2f} s, beside {len(started)} big "
                  f"queries {beside or float('nan'):.2f} s ({ratio}); their {done} results "
                  f"{time.monotonic() - begin:.0f} s after anna's; peak resident {sc.peak_memory(proc):,.0f} MiB")
            sys.stdout.flush()
        finally:
            wl.stop(proc)


def forty_askers(port, sids, until, results, lock):
    """40 connections from ten addresses that ask for the big pages of the sessions over and over,
    each reading all of its answer, until the time given: their threads, started."""
    threads = [threading.Thread(target=wl.asker, args=(
        port, f"/query.html?sessid={sids[i % len(sids)]}&rt=0&Page=1", f"127.0.0.{10 + i % 10}", until, results,
        lock)) for i in range(40)]
    for t in threads:
        t.start()
    return threads


def timed_get(port, target, source, headers=""):
    begin = time.monotonic()
    status, answer = wl.request(port, "GET", target, source, timeout=300, headers=headers, keep=64)
    return status, time.monotonic() - begin


def big_page(app, cpu):
    """One user's big page from ten addresses beside another user's big compressed page."""
    make_administrators(app, ["load6"])
    proc, port = wl.server(app, cpu)
    try:
        admin = [big_session(port, "admin", "admin-pw", "127.0.0.1") for _ in range(10)]
        other = big_session(port, "load6", "load-pw", "127.0.0.2")
        page = f"/query.html?sessid={admin[0]}&rt=0&Page=1"
        _, whole = wl.request(port, "GET", page, "127.0.0.1")
        print(f"big page: {len(whole) / MB:,.1f} MB; admin's sessions {sum(1 for s in admin if s)}, load6's "
              f"{'1' if other else 'none'}")
        results, lock = {}, threading.Lock()
        until = time.monotonic() + 60
        used_before = wl.cpu_seconds(proc)
        begin = time.monotonic()
        threads = forty_askers(port, admin, until, results, lock)
        time.sleep(5)
        got = []
        for _ in range(4):
            status, spent = timed_get(port, f"/query.html?sessid={other}&rt=0&Page=1", "127.0.0.2",
                                      "Accept-Encoding: gzip\r\n")
            got.append(f"{status} in {spent:.1f} s")
        for t in threads:
            t.join(400)
        spent = time.monotonic() - begin
        used = wl.cpu_seconds(proc) - used_before
        print(f"  load6's compressed big page beside them: {', '.join(got)}")
        print(f"  admin's 40 connections from ten addresses: {dict(sorted(results.items(), key=str))} in {spent:.0f} s; "
              f"processor {used:.0f} s; peak resident {sc.peak_memory(proc):,.0f} MiB")
    finally:
        wl.stop(proc)


def resident_mib(proc):
    with open(f"/proc/{proc.pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1)) / 1024


def refusals(app, cpu, work):
    """Requests for a page there is no room for: what they cost the server."""
    proc, port = wl.small_tmp_server(app, cpu, work)
    try:
        sids = [big_session(port, "admin", "admin-pw", "127.0.0.1") for _ in range(10)]
        anna, _ = wl.login(port, "anna", "anna-pw", "127.0.0.2")
        readers = wl.slow_readers(port, f"/query.html?sessid={sids[0]}&rt=0&Page=1", 2)
        time.sleep(15)
        before = resident_mib(proc)
        held = wl.bt_temporary_bytes(proc)
        results, lock = {}, threading.Lock()
        until = time.monotonic() + 60
        used_before = wl.cpu_seconds(proc)
        begin = time.monotonic()
        threads = forty_askers(port, sids, until, results, lock)
        times = []
        while time.monotonic() < until:
            t0 = time.perf_counter()
            status, answer = wl.request(port, "GET", f"/home.html?sessid={anna}", "127.0.0.2", timeout=30)
            if status == 200:
                times.append((time.perf_counter() - t0) * 1000)
            time.sleep(0.1)
        for t in threads:
            t.join(400)
        spent = time.monotonic() - begin
        used = wl.cpu_seconds(proc) - used_before
        peak = sc.peak_memory(proc)
        time.sleep(10)
        after = resident_mib(proc)
        for s in readers:
            s.close()
        print(f"refusals: two slow readers hold {held / MB:,.0f} MB of the 300 MB; 40 connections from ten addresses: "
              f"{dict(sorted(results.items(), key=str))} in {spent:.0f} s, processor {used:.1f} s; resident "
              f"{before:,.0f} MiB before, peak {peak:,.0f} MiB, {after:,.0f} MiB 10 s after; anna's home page "
              f"{len(times)} answered, {sc.latencies(times)}")
    finally:
        wl.stop(proc)


def rows_of(answer):
    return len(re.findall(r'<tr class="st(?:Even|Odd)">', wl.text(answer)))


def rights(app, cpu):
    """What a finished result shows once the right to it is gone."""
    proc, port = wl.server(app, cpu)
    try:
        sid, token = wl.login(port, "anna", "anna-pw", "127.0.0.2")
        fields = [("syear", "2024"), ("smonth", "2"), ("sday", "1"), ("eyear", "2024"), ("emonth", "2"),
                  ("eday", "29"), ("minval", "0"), ("ordr", "0"), ("token", token), ("xls", "1"), ("graph", "1"),
                  ("ext", "100"), ("ext", "101")]
        wl.request(port, "POST", f"/query.html?sessid={sid}&rt=0", "127.0.0.2", urllib.parse.urlencode(fields))
        until = time.monotonic() + 300
        while time.monotonic() < until and not wl.result_shown(port, sid, "127.0.0.2"):
            time.sleep(0.2)

        def look(when):
            out = []
            for name, target in (("result", f"/query.html?sessid={sid}&rt=0"),
                                 ("page 2", f"/query.html?sessid={sid}&rt=0&Page=2"),
                                 ("summary workbook", f"/tmp/sum{sid}.xls?sessid={sid}"),
                                 ("detail workbook", f"/tmp/det{sid}.xls?sessid={sid}"),
                                 ("picture page", f"/busy.html?sessid={sid}&rt=0"),
                                 ("picture", f"/tmp/busy{sid}.png?sessid={sid}")):
                status, answer = wl.request(port, "GET", target, "127.0.0.2")
                shown = f"{rows_of(answer)} rows" if name.startswith(("result", "page")) else f"{len(answer):,} bytes"
                out.append(f"{name} {status} ({shown})")
            print(f"rights, {when}: {'; '.join(out)}")

        look("with her rights")
        with store(app) as db:
            db.execute('UPDATE "wwwUsers.db" SET "RTypes" = 0 WHERE "LoginName" = ?', ("anna",))
        look("RTypes 0")
        with store(app) as db:
            db.execute('UPDATE "wwwUsers.db" SET "RTypes" = ? WHERE "LoginName" = ?', (0x100 | 0x40 | 0x20 | 0x10, "anna"))
            db.execute('DELETE FROM "wwwRight.db" WHERE "UserID" = (SELECT "UserID" FROM "wwwUsers.db" '
                       'WHERE "LoginName" = ?)', ("anna",))
        look("her wwwRight.db rows deleted")
    finally:
        wl.stop(proc)


def office_person(port, n, typist, seconds, results):
    """One person of the office: logs in (a typist mistypes every other time first), looks at the
    home page, logs out, and again 10 s later."""
    stats = {"correct logins in": 0, "correct logins turned back": 0, "correct logins braked": 0,
             "correct logins failed": 0, "typos": 0}
    times = []
    until = time.monotonic() + seconds
    tries = 0
    while time.monotonic() < until:
        tries += 1
        if typist and tries % 2 == 0:
            wl.request(port, "POST", "/login.html", "127.0.0.5",
                       urllib.parse.urlencode({"LoginName": f"load{n}", "LoginPass": "load-pv"}), timeout=60)
            stats["typos"] += 1
        begin = time.perf_counter()
        status, home = wl.request(port, "POST", "/login.html", "127.0.0.5",
                                  urllib.parse.urlencode({"LoginName": f"load{n}", "LoginPass": "load-pw"}),
                                  timeout=60)
        sid = re.search(r"sessid=([0-9A-F]{32})", wl.text(home)) if status == 200 else None
        if sid:
            times.append((time.perf_counter() - begin) * 1000)
            stats["correct logins in"] += 1
            wl.request(port, "GET", f"/home.html?sessid={sid.group(1)}", "127.0.0.5")
            wl.request(port, "GET", f"/login.html?sessid={sid.group(1)}", "127.0.0.5")
        elif status == 503:
            stats["correct logins turned back"] += 1
        elif "Próbálja újra" in wl.text(home):
            stats["correct logins braked"] += 1
        else:
            stats["correct logins failed"] += 1
        time.sleep(10)
    results.put((stats, times))


def office(app, cpu):
    for flood in (False, True):
        proc, port = wl.server(app, cpu)
        try:
            stop_event = multiprocessing.Event()
            flood_results = multiprocessing.Queue()
            guessers = [multiprocessing.Process(target=wl.guesser, args=(port, i, stop_event, flood_results))
                        for i in range(4)] if flood else []
            for g in guessers:
                g.start()
            if flood:
                time.sleep(3)
            used_before = wl.cpu_seconds(proc)
            begin = time.monotonic()
            results = multiprocessing.Queue()
            people = [multiprocessing.Process(target=office_person, args=(port, n, n <= 5, 120, results))
                      for n in range(1, 51)]
            for p in people:
                p.start()
            stats, times = {}, []
            for _ in people:
                s, t = results.get(timeout=600)
                times += t
                for k, v in s.items():
                    stats[k] = stats.get(k, 0) + v
            for p in people:
                p.join(60)
            flood_stats = wl.stop_guessers(guessers, stop_event, flood_results)
            spent = time.monotonic() - begin
            used = wl.cpu_seconds(proc) - used_before
            print(f"office{' beside a flood from 1,000 addresses' if flood else ' alone'}: {stats}, their logins "
                  f"{sc.latencies(times)}; " + (f"flood {flood_stats}; " if flood else "")
                  + f"processor {100 * used / spent:.0f} %")
            sys.stdout.flush()
        finally:
            wl.stop(proc)


def flooder(port, source, stop_event):
    """Requests of every kind the log takes a line of, each on a connection of its own: a long path,
    a request line too long, a method no page answers and a head that cannot be read."""
    kinds = [f"GET /{'a' * 8000} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n".encode(),
             f"GET /{'b' * 9000} HTTP/1.1\r\nHost: x\r\n\r\n".encode(),
             b"BREW /pot HTTP/1.1\r\nHost: x\r\n\r\n",
             b"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: x\r\n\r\n"]
    n = 0
    while not stop_event.is_set():
        n += 1
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=10, source_address=(source, 0)) as s:
                s.sendall(kinds[n % len(kinds)])
                while s.recv(65536):
                    pass
        except OSError:
            time.sleep(0.01)


def log_bound(app, cpu):
    for flooders in (2, 4):
        proc, port = wl.server(app, cpu)
        try:
            sid, _ = wl.login(port, "anna", "anna-pw", "127.0.0.2")
            stop_event = multiprocessing.Event()
            floods = [multiprocessing.Process(target=flooder, args=(port, f"127.0.5.{i + 1}", stop_event))
                      for i in range(flooders)]
            for f in floods:
                f.start()
            time.sleep(2)
            guesses = pages = 0
            until = time.monotonic() + 70
            while time.monotonic() < until:
                wl.request(port, "POST", "/login.html", "127.0.0.7",
                           urllib.parse.urlencode({"LoginName": "anna", "LoginPass": f"guess{guesses}"}), timeout=30)
                guesses += 1
                wl.request(port, "GET", f"/home.html?sessid={sid}", "127.0.0.2", timeout=30)
                pages += 1
                time.sleep(1)
            stop_event.set()
            for f in floods:
                f.join(60)
            time.sleep(2)
            wl.request(port, "GET", "/", "127.0.0.9")  # the minute's summary is written with the next line
            text = lb.log_text(app)
            written_failures = len(re.findall(r"(?:Sikertelen belépés|Belépés elutasítva)[^\n]*\(127\.0\.0\.7\)", text))
            written_pages = len(re.findall(r"\[[0-9:]+ 127\.0\.0\.2\] \d+: HTTP/1\.1 GET /home\.html", text))
            summaries = [line for line in text.splitlines() if "left out of the log" in line]
            named = [line for line in summaries if "127.0.0.7" in line]
            total = sum(os.path.getsize(os.path.join(app, "bin", n)) for n in os.listdir(os.path.join(app, "bin"))
                        if n.startswith("klvnet.log"))
            print(f"log, {flooders} flooding addresses: the guesser's {written_failures} of {guesses} failed logins "
                  f"written, named in {len(named)} of {len(summaries)} summary lines; the honest user's "
                  f"{written_pages} of {pages} page requests written; the log {total / MB:,.2f} MB")
            for line in summaries[:12]:
                print(f"    {line[:200]}")
            sys.stdout.flush()
        finally:
            wl.stop(proc)


def main():
    build = sys.argv[1]
    calls = int(sys.argv[2]) if len(sys.argv) > 2 else 220028
    phases = sys.argv[3].split(",") if len(sys.argv) > 3 else ["users", "bigpage", "refusals", "rights", "office", "log"]
    cpu = int(sys.argv[4]) if len(sys.argv) > 4 else 7
    os.sched_setaffinity(0, {cpu})
    work = tempfile.mkdtemp(prefix="klvnet-fair-")
    try:
        app = bt.install(build, work, 50, calls)
        print(f"{build}: {calls} calls a month and direction, server and clients on CPU {cpu}")
        for name in phases:
            {"users": lambda: users(app, cpu), "bigpage": lambda: big_page(app, cpu),
             "refusals": lambda: refusals(app, cpu, work), "rights": lambda: rights(app, cpu),
             "office": lambda: office(app, cpu), "log": lambda: log_bound(app, cpu)}[name]()
            sys.stdout.flush()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
