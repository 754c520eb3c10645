#!/usr/bin/python3
"""The work the web query server does for its clients, on loopback and bounded in connections and
time: klvnet is installed into a temporary folder with a busy quarter (220,028 calls a month and
direction unless told otherwise), and each phase runs on a server of its own, the server and its
clients on one processor (by default the eighth, 7), as a small office machine would run it:

  queries      "anna" (127.0.0.2) queries February for her two extensions alone; then "admin"
               logs in 40 times from 127.0.0.1 and starts a January-February query of every
               extension in each session, and anna's query runs again beside them. Reports her
               times (from the post to the result page) and their ratio, the sessions and
               queries admin got, and the most the sessions' work folders held
  big page     "admin" shows January of every extension on one page (every row: the big page)
               in 10 sessions; 40 connections of 127.0.0.1 (then of ten addresses) ask for it
               over and over for a minute, each reading all of it (not compressed). Reports the
               pages delivered and refused, the lines of the log that tell of a page thrown away
               or refused, the server's peak resident memory and processor time
  small disk   the server's temporary folder on a file system of 300 MB of its own; three slow
               readers of 127.0.0.1 ask for the big page and take nothing, then 127.0.0.2 asks for
               it four times (not compressed) and for the login page; reports their answers
  half closed  six clients (HTTP/1.0 and 1.1, a file and a session's page) send their request
               and close their sending side; reports the answers that came
  logins       a logged-in user of 127.0.0.2 asks for her home page and query form every 0.1 s
               while four processes post wrong passwords as fast as they are answered, each from
               the next of 1,000 addresses; another user logs in every 2 s. Reports the pages'
               and logins' latencies, the tries answered a minute and the server's processor use

  queries from many addresses ("queriesmany", not among all): as "queries", admin's 40 logins
               from ten addresses (127.0.1.1 to 127.0.1.10)

Usage: workledger.py <build folder> [calls, 220028] [phases, all: "queries,bigpage,disk,half,logins"] [cpu, 7]
Never run by CTest."""

import multiprocessing
import os
import re
import shutil
import socket
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import browser_test as bt  # noqa: E402
import slowclients as sc  # noqa: E402

MB = 1024 * 1024
EXTENSIONS = [str(100 + e) for e in range(60)]


def request(port, method, target, source, body=None, timeout=120, headers="", keep=None):
    """Status and bytes of one answer on a connection of its own (only its first `keep` bytes when
    given, and then the status "cut" for an answer that did not come whole); (None, why) when none
    came."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=timeout, source_address=(source, 0)) as s:
            head = f"{method} {target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n{headers}"
            if body is not None:
                data = body.encode()
                head += f"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: {len(data)}\r\n"
            s.sendall((head + "\r\n").encode() + (data if body is not None else b""))
            chunks = []
            size = 0
            head = b""
            while chunk := s.recv(1 << 20):
                if len(head) < 4096:
                    head += chunk[:4096]
                if keep is None or size < keep:
                    chunks.append(chunk[:None if keep is None else keep - size])
                size += len(chunk)
            answer = b"".join(chunks)
    except OSError as e:
        return None, type(e).__name__.encode()
    m = re.match(rb"HTTP/1\.[01] (\d+) ", head)
    status = int(m.group(1)) if m else None
    length = re.search(rb"\r\nContent-Length: (\d+)\r\n", head)
    end = head.find(b"\r\n\r\n")
    if keep is not None and status == 200 and (not length or end < 0 or size != end + 4 + int(length.group(1))):
        status = "cut"
    return status, answer


def text(answer):
    return answer.decode("utf-8", "replace")


def login(port, name, password, source):
    """The session id and the form token of a new session, or (None, None)."""
    status, home = request(port, "POST", "/login.html", source,
                           urllib.parse.urlencode({"LoginName": name, "LoginPass": password}))
    sid = re.search(r"sessid=([0-9A-F]{32})", text(home)) if status == 200 else None
    if not sid:
        return None, None
    _, form = request(port, "GET", f"/unit.html?sessid={sid.group(1)}&rt=0", source)
    token = re.search(r'name="token" value="([0-9A-F]{32})"', text(form))
    return sid.group(1), token.group(1) if token else None


def post_query(port, sid, token, source, first, last, extensions):
    """Posts the query form of the period (month, day pairs of 2024); True when it was taken."""
    fields = [("syear", "2024"), ("smonth", str(first[0])), ("sday", str(first[1])), ("eyear", "2024"),
              ("emonth", str(last[0])), ("eday", str(last[1])), ("minval", "0"), ("ordr", "0"), ("token", token)]
    fields += [("ext", e) for e in extensions]
    status, answer = request(port, "POST", f"/query.html?sessid={sid}&rt=0", source, urllib.parse.urlencode(fields),
                             keep=200000)
    return status == 200 and 'id="refresh"' in text(answer)


def result_shown(port, sid, source):
    _, answer = request(port, "GET", f"/query.html?sessid={sid}&rt=0", source, keep=200000)
    return 'id="result"' in text(answer)


def timed_query(port, sid, token, source, deadline=600):
    """Seconds from the query's post until its result page shows; None when it did not."""
    begin = time.monotonic()
    if not post_query(port, sid, token, source, (2, 1), (2, 29), ["100", "101"]):
        return None
    while time.monotonic() - begin < deadline:
        if result_shown(port, sid, source):
            return time.monotonic() - begin
        time.sleep(0.05)
    return None


def folder_bytes(folder):
    total = 0
    for root, _, names in os.walk(folder):
        for name in names:
            try:
                total += os.stat(os.path.join(root, name)).st_size
            except OSError:
                pass
    return total


def cpu_seconds(proc):
    with open(f"/proc/{proc.pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def log_of(app):
    try:
        return open(os.path.join(app, "bin", "klvnet.log"), encoding="utf-8", errors="replace").read()
    except OSError:
        return ""


def server(app, cpu, prefix=()):
    return bt.start_server(app, ["taskset", "-c", str(cpu)] + list(prefix))


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(60)
        except Exception:
            proc.kill()
            proc.wait()


def queries(app, cpu, addresses=1):
    """addresses: how many addresses admin's sessions come from (127.0.0.1, else 127.0.1.1 on)."""
    proc, port = server(app, cpu)
    try:
        sid, token = login(port, "anna", "anna-pw", "127.0.0.2")
        alone = timed_query(port, sid, token, "127.0.0.2")
        work = os.path.join(app, "_data", "_wwwtmp")
        most = {"work": 0}
        stop_watch = threading.Event()

        def watch():
            while not stop_watch.is_set():
                most["work"] = max(most["work"], folder_bytes(work))
                stop_watch.wait(0.5)

        watcher = threading.Thread(target=watch)
        watcher.start()
        sources = ["127.0.0.1" if addresses == 1 else f"127.0.1.{i % addresses + 1}" for i in range(40)]
        admins = [(login(port, "admin", "admin-pw", source), source) for source in sources]
        admins = [(s, t, source) for (s, t), source in admins if s]
        begin = time.monotonic()
        started = [(s, source) for s, t, source in admins
                   if post_query(port, s, t, source, (1, 1), (2, 29), EXTENSIONS)]
        beside = timed_query(port, sid, token, "127.0.0.2")
        done = 0
        until = time.monotonic() + 900
        while done < len(started) and time.monotonic() < until:
            done = sum(1 for s, source in started if result_shown(port, s, source))
            time.sleep(1)
        all_done = time.monotonic() - begin
        stop_watch.set()
        watcher.join()
        ratio = f"{beside / alone:.1f}x" if alone and beside else "-"
        print(f"queries{'' if addresses == 1 else f' from {addresses} addresses'}: anna's February alone {alone or float('nan'):.2f} s, beside admin's {len(started)} queries "
              f"(of {len(admins)} sessions) {beside or float('nan'):.2f} s ({ratio}); admin's {done} results in "
              f"{all_done:.0f} s; the work folders held at most {most['work'] / MB:,.0f} MB")
    finally:
        stop(proc)


def big_page_sessions(port, count):
    sids = []
    for _ in range(count):
        sids.append(bt.month_query(port, "Mind", deadline=1800))
    return sids


def asker(port, target, source, until, results, lock):
    while time.monotonic() < until:
        status, answer = request(port, "GET", target, source, timeout=300, keep=64)
        with lock:
            results[status] = results.get(status, 0) + 1


def big_page(app, cpu):
    proc, port = server(app, cpu)
    try:
        sids = big_page_sessions(port, 10)
        _, one = request(port, "GET", f"/query.html?sessid={sids[0]}&rt=0&Page=1", "127.0.0.1")
        size = len(one)
        print(f"big page: {size / MB:,.1f} MB")
        for name, sources in (("one address", ["127.0.0.1"] * 40),
                              ("ten addresses", [f"127.0.0.{10 + i % 10}" for i in range(40)])):
            log_before = len(log_of(app))
            used_before = cpu_seconds(proc)
            results, lock = {}, threading.Lock()
            until = time.monotonic() + 60
            threads = [threading.Thread(target=asker, args=(
                port, f"/query.html?sessid={sids[i % 10]}&rt=0&Page=1", sources[i], until, results, lock))
                for i in range(40)]
            begin = time.monotonic()
            for t in threads:
                t.start()
            for t in threads:
                t.join(400)
            spent = time.monotonic() - begin
            log = log_of(app)[log_before:]
            no_room = len(re.findall(r"No room for the answer", log))
            failed = len(re.findall(r"failed: ", log))
            used = cpu_seconds(proc) - used_before
            print(f"  40 connections, {name}: answers {dict(sorted(results.items(), key=str))} in {spent:.0f} s; "
                  f"log: {no_room} 'No room', {failed} answers failed; processor {used:.0f} s "
                  f"({100 * used / spent:.0f} %); peak resident {sc.peak_memory(proc):,.0f} MiB")
            sys.stdout.flush()
    finally:
        stop(proc)


def small_tmp_server(app, cpu, work):
    """klvnet with its temporary files on a file system of 300 MB of its own."""
    tmp = os.path.join(work, "smalltmp")
    os.makedirs(tmp, exist_ok=True)
    prefix = ["unshare", "-m", "--propagation", "private", "sh", "-c",
              f"mount -t tmpfs -o size=300m klvbench {tmp} && TMPDIR={tmp} exec \"$0\""]
    return server(app, cpu, prefix)


def slow_readers(port, page, count):
    """Connections of 127.0.0.1 that ask for the page and take nothing of it."""
    readers = []
    for _ in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16 * 1024)
        s.bind(("127.0.0.1", 0))
        s.connect(("127.0.0.1", port))
        s.sendall(f"GET {page} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
        readers.append(s)
    return readers


def small_disk(app, cpu, work):
    proc, port = small_tmp_server(app, cpu, work)
    try:
        sid = bt.month_query(port, "Mind", deadline=1800)
        page = f"/query.html?sessid={sid}&rt=0&Page=1"
        readers = slow_readers(port, page, 3)
        time.sleep(20)
        held = bt_temporary_bytes(proc)
        answers = []
        for _ in range(4):
            status, answer = request(port, "GET", page, "127.0.0.2", keep=64)
            answers.append(status)
        status, _ = request(port, "GET", "/", "127.0.0.2")
        firsts = []
        for s in readers:
            s.settimeout(0.5)
            try:
                firsts.append(s.recv(64).split(b"\r\n")[0].decode())
            except OSError:
                firsts.append("nothing yet")
            s.close()
        log = log_of(app)
        print(f"small disk: the slow readers' temporary files {held / MB:,.0f} MB, their answers {firsts}; another "
              f"address's big page {answers}, its login page {status}; log: "
              f"{len(re.findall(r'No room for the answer', log))} 'No room', {len(re.findall(r'failed: ', log))} "
              f"answers failed; peak resident {sc.peak_memory(proc):,.0f} MiB")
    finally:
        stop(proc)


def bt_temporary_bytes(proc):
    total = 0
    folder = f"/proc/{proc.pid}/fd"
    for fd in os.listdir(folder):
        try:
            if "(deleted)" in os.readlink(f"{folder}/{fd}"):
                total += os.stat(f"{folder}/{fd}").st_size
        except OSError:
            pass
    return total


def half_closed(app, cpu):
    proc, port = server(app, cpu)
    try:
        sid, _ = login(port, "anna", "anna-pw", "127.0.0.2")
        asks = [("1.0", "/login.html"), ("1.1", "/login.html"), ("1.0", "/style.css"), ("1.1", "/style.css"),
                ("1.0", f"/home.html?sessid={sid}"), ("1.1", f"/home.html?sessid={sid}")]
        got = []
        for version, target in asks:
            with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
                s.sendall(f"GET {target} HTTP/{version}\r\nHost: x\r\n\r\n".encode())
                s.shutdown(socket.SHUT_WR)
                answer = b""
                try:
                    while chunk := s.recv(65536):
                        answer += chunk
                except OSError:
                    pass
            got.append((answer.split(b"\r\n")[0].decode() or "nothing", len(answer)))
        answered = sum(1 for first, _ in got if first.startswith("HTTP/"))
        print(f"half closed: {answered} of {len(asks)} answered: {got}")
    finally:
        stop(proc)


def guesser(port, index, stop_event, results):
    tried = answered = busy = braked = 0
    n = index
    while not stop_event.is_set():
        source = f"127.3.{n % 1000 // 250}.{1 + n % 250}"
        n += 4
        tried += 1
        status, answer = request(port, "POST", "/login.html", source,
                                 urllib.parse.urlencode({"LoginName": f"load{1 + n % 50}", "LoginPass": "guess"}),
                                 timeout=30)
        words = text(answer)
        if "Próbálja újra" in words:
            braked += 1
        elif "Hibás felhasználónév vagy jelszó" in words:
            answered += 1
        elif status is not None:
            busy += 1
    results.put({"tried": tried, "wrong passwords answered": answered, "turned back": busy, "braked": braked})


def stop_guessers(guessers, stop_event, results):
    """Stops the guessing processes: what they tried and got, added up."""
    stop_event.set()
    stats = {}
    for _ in guessers:
        for k, v in results.get(timeout=120).items():
            stats[k] = stats.get(k, 0) + v
    for g in guessers:
        g.join(60)
    return stats


def logins(app, cpu):
    proc, port = server(app, cpu)
    try:
        sid, _ = login(port, "anna", "anna-pw", "127.0.0.2")
        stop_event = multiprocessing.Event()
        results = multiprocessing.Queue()
        guessers = [multiprocessing.Process(target=guesser, args=(port, i, stop_event, results)) for i in range(4)]
        seconds = 60
        used_before = cpu_seconds(proc)
        begin = time.monotonic()
        for g in guessers:
            g.start()
        time.sleep(3)
        pages, owner = [], []
        failures = {"pages": 0, "logins": 0}
        until = time.monotonic() + seconds - 3
        next_login = time.monotonic()
        n = 0
        while time.monotonic() < until:
            if time.monotonic() >= next_login:
                next_login = time.monotonic() + 2
                t = time.perf_counter()
                s, _ = login(port, "admin", "admin-pw", "127.0.0.9")
                if s:
                    owner.append((time.perf_counter() - t) * 1000)
                else:
                    failures["logins"] += 1
            target = (f"/home.html?sessid={sid}", f"/unit.html?sessid={sid}&rt=0")[n % 2]
            n += 1
            t = time.perf_counter()
            status, answer = request(port, "GET", target, "127.0.0.2", timeout=30)
            if status == 200 and b"sessid=" in answer:
                pages.append((time.perf_counter() - t) * 1000)
            else:
                failures["pages"] += 1
            time.sleep(0.1)
        stats = stop_guessers(guessers, stop_event, results)
        spent = time.monotonic() - begin
        used = cpu_seconds(proc) - used_before
        per_minute = stats.get("wrong passwords answered", 0) * 60 / spent
        print(f"logins: the user's pages {len(pages)} answered, {failures['pages']} failed, {sc.latencies(pages)}; "
              f"another user's logins {len(owner)} in, {failures['logins']} not, {sc.latencies(owner)}; guessers "
              f"{stats} ({per_minute:.0f} wrong passwords a minute); processor {100 * used / spent:.0f} %")
    finally:
        stop(proc)


def main():
    build = sys.argv[1]
    calls = int(sys.argv[2]) if len(sys.argv) > 2 else 220028
    phases = sys.argv[3].split(",") if len(sys.argv) > 3 else ["queries", "bigpage", "disk", "half", "logins"]
    cpu = int(sys.argv[4]) if len(sys.argv) > 4 else 7
    os.sched_setaffinity(0, {cpu})
    work = tempfile.mkdtemp(prefix="klvnet-work-")
    try:
        app = bt.install(build, work, 50, calls)
        print(f"{build}: {calls} calls a month and direction, server and clients on CPU {cpu}")
        for name in phases:
            {"queries": lambda: queries(app, cpu), "queriesmany": lambda: queries(app, cpu, 10), "bigpage": lambda: big_page(app, cpu),
             "disk": lambda: small_disk(app, cpu, work), "half": lambda: half_closed(app, cpu),
             "logins": lambda: logins(app, cpu)}[name]()
            sys.stdout.flush()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
