#!/usr/bin/python3
"""Load test of the web query server on loopback, bounded in requests and time: klvnet is
installed into a temporary folder with 50 users, 50 sessions are logged in, and wrk drives them
at once: each session posts a query of a month for its extension and reads its result pages
while other sessions' queries run. Reports requests per second, latency percentiles, failed
requests and the server's peak resident memory. Never run by CTest. wrk divides by its whole
duration even when the request bound stops it sooner, so the default bound on requests lies
above what the time allows and the rate it prints is the true one.

Usage: loadtest.py <build folder> [requests] [seconds] [connections]"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import shutil

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import browser_test as bt  # noqa: E402
import slowclients as sc  # noqa: E402

# Each wrk thread stops after its share of the requests.
STOP_LUA = r"""
local served = 0

response = function(status, headers, body)
  served = served + 1
  if served >= limit then
    wrk.thread:stop()
  end
end
"""

LUA = r"""
local sessions = { %s }
local limit = %d
local n = 0
local body = "syear=2024&smonth=%d&sday=1&eyear=2024&emonth=%d&eday=28&minval=0&ordr=0&ext=%%s&token=%%s"

request = function()
  n = n + 1
  local s = sessions[(n %% #sessions) + 1]
  if math.floor(n / #sessions) %% 3 == 0 then
    return wrk.format("POST", "/query.html?sessid=" .. s[1] .. "&rt=0",
      {["Content-Type"] = "application/x-www-form-urlencoded"}, string.format(body, s[3], s[2]))
  end
  return wrk.format("GET", "/query.html?sessid=" .. s[1] .. "&rt=0&Page=" .. ((n %% 5) + 1))
end
"""

# The sessions' home pages and query forms, pages built with no query behind them.
FORMS_LUA = r"""
local sessions = { %s }
local limit = %d
local n = 0

request = function()
  n = n + 1
  local s = sessions[(n %% #sessions) + 1]
  if n %% 2 == 0 then
    return wrk.format("GET", "/home.html?sessid=" .. s[1])
  end
  return wrk.format("GET", "/unit.html?sessid=" .. s[1] .. "&rt=0")
end
"""

# The login page, a file of the document root, over and over.
STATIC_LUA = r"""
local limit = %d
"""


def cpu_seconds(proc):
    """The processor time a running program has used so far, in seconds."""
    with open(f"/proc/{proc.pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def pin(proc, cpu):
    """Pins every thread of a running program to one CPU (threads it starts later follow)."""
    subprocess.run(["taskset", "-a", "-p", "-c", str(cpu), str(proc.pid)], check=True, capture_output=True)


def run(build, requests, seconds, connections, cpu=None, wrk_cpus=None, load="pages"):
    """Installs klvnet from the build, logs the sessions in and drives it with wrk: the text wrk
    prints, klvnet's peak resident memory in MiB and the processor time it used while wrk ran,
    in seconds. With cpu, the server runs on that CPU alone
    and wrk on wrk_cpus. The load: "pages", the sessions' queries and result pages; "forms", their
    home pages and query forms; "file", the login page (a file) alone."""
    users = 50
    work = tempfile.mkdtemp(prefix="klvnet-load-")
    proc = None
    try:
        app = bt.install(build, work, users)
        with open(os.path.join(app, "bin", "klvnet.ini"), "w") as ini:
            ini.write("[Config]\nServIP=127.0.0.1\nPort=0\nLogToFile=1\nTimeOut=10\n")
        proc, port = bt.start_server(app)
        if cpu is not None:
            pin(proc, cpu)
        base = f"http://127.0.0.1:{port}"
        sessions = []
        for n in range(1, users + 1):
            _, _, home = bt.fetch(base + "/login.html", {"LoginName": f"load{n}", "LoginPass": "load-pw"})
            sid = re.search(r"sessid=([0-9A-F]{32})", home).group(1)
            _, _, form = bt.fetch(f"{base}/unit.html?sessid={sid}&rt=0")
            token = re.search(r'name="token" value="([0-9A-F]{32})"', form).group(1)
            sessions.append((sid, token, str(100 + n)))
        per_thread = max(1, requests // min(4, connections))
        script = os.path.join(work, "query.lua")
        with open(script, "w") as f:
            listed = ", ".join('{"%s", "%s", "%s"}' % s for s in sessions)
            f.write((STATIC_LUA % per_thread if load == "file" else FORMS_LUA % (listed, per_thread)
                     if load == "forms" else LUA % (listed, per_thread, 2, 2)) + STOP_LUA)
        threads = min(4, connections)
        command = ["wrk", f"-t{threads}", f"-c{connections}", f"-d{seconds}s", "--timeout", "10s", "--latency",
                   "-s", script, base + "/"]
        if wrk_cpus:
            command = ["taskset", "-c", wrk_cpus] + command
        used = cpu_seconds(proc)
        out = subprocess.run(command, check=True, capture_output=True, text=True, timeout=seconds + 60).stdout
        return out, sc.peak_memory(proc), cpu_seconds(proc) - used
    finally:
        if proc:
            proc.send_signal(signal.SIGTERM)
            proc.wait(timeout=120)
        shutil.rmtree(work, ignore_errors=True)


def main():
    build = sys.argv[1]
    requests = int(sys.argv[2]) if len(sys.argv) > 2 else 200000
    seconds = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    connections = int(sys.argv[4]) if len(sys.argv) > 4 else 50
    out, memory, used = run(build, requests, seconds, connections)
    print(out)
    print(f"peak resident memory of klvnet: {memory:.1f} MiB; processor time while wrk ran: {used:.1f} s")


if __name__ == "__main__":
    main()
