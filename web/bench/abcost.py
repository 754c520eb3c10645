#!/usr/bin/python3
"""Two builds of the web query server side by side under the load of loadtest.py, bounded in
requests and time: A and B take turns (ABAB...), each run a fresh installation whose server is
pinned to one CPU while wrk runs on others, so that a busy machine weighs on both alike. Three
loads: the sessions' queries and result pages of loadtest.py ("pages"), their home pages and
query forms ("forms"), and the login page, a file, alone ("file"). Reports each run's requests
per second, 90th and 99th percentile latency and the server's processor time per request (which other
work on the machine disturbs least), then the median of each build and B against A, both of the
medians and of the two runs of each round.
Never run by CTest.

Usage: abcost.py <build A> <build B> [rounds] [seconds] [server cpu] [wrk cpus] [loads, "pages,forms,file"]
                 [connections, 50]"""

import os
import re
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import loadtest  # noqa: E402


def figures(out):
    """Requests per second, the 90th and 99th percentiles in ms and the failed requests of wrk's
    report."""
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))

    def percentile(n):
        m = re.search(n + r"%\s+([\d.]+)(us|ms|s)\b", out)
        return float(m.group(1)) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[m.group(2)]

    p90, p99 = percentile("90"), percentile("99")
    non2xx = re.search(r"Non-2xx or 3xx responses:\s*(\d+)", out)
    errors = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", out)
    failed = (int(non2xx.group(1)) if non2xx else 0) + (sum(int(n) for n in errors.groups()) if errors else 0)
    return rate, p90, p99, failed


def main():
    builds = {"A": sys.argv[1], "B": sys.argv[2]}
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    seconds = int(sys.argv[4]) if len(sys.argv) > 4 else 15
    cpu = int(sys.argv[5]) if len(sys.argv) > 5 else 7
    wrk_cpus = sys.argv[6] if len(sys.argv) > 6 else "4-6"
    loads = sys.argv[7].split(",") if len(sys.argv) > 7 else ["pages", "forms", "file"]
    connections = int(sys.argv[8]) if len(sys.argv) > 8 else 50
    print(f"A = {builds['A']}\nB = {builds['B']}\nserver on CPU {cpu}, wrk on CPUs {wrk_cpus}, {seconds} s a run, "
          f"{rounds} rounds of ABAB, {connections} connections")
    for load in loads:
        results = {"A": [], "B": []}
        for r in range(rounds):
            for name in ("A", "B") if r % 2 == 0 else ("B", "A"):
                out, memory, used = loadtest.run(builds[name], 10_000_000, seconds, connections, cpu, wrk_cpus, load)
                rate, p90, p99, failed = figures(out)
                cost = used * 1e6 / max(1.0, rate * seconds)
                results[name].append((rate, p90, p99, cost, memory))
                print(f"{load:5} round {r + 1} {name}: {rate:9.1f} requests/s, p90 {p90:8.2f} ms, p99 {p99:8.2f} ms, "
                      f"{cost:7.1f} us of processor a request, {failed} failed, peak {memory:.1f} MiB")
                sys.stdout.flush()
        med = {n: [statistics.median(x[i] for x in results[n]) for i in range(5)] for n in ("A", "B")}
        # The two runs of a round met the same machine: their ratio is the steadier figure.
        paired = statistics.median(b[0] / a[0] for a, b in zip(results["A"], results["B"]))
        print(f"{load:5} median  " + " | ".join(
            f"{n}: {med[n][0]:9.1f} requests/s, p90 {med[n][1]:8.2f} ms, p99 {med[n][2]:8.2f} ms, {med[n][3]:7.1f} us, "
            f"peak {med[n][4]:.1f} MiB" for n in ("A", "B"))
              + f" | B against A: {100 * (med['B'][0] / med['A'][0] - 1):+.1f} % requests/s, {100 * (paired - 1):+.1f} % "
              f"round by round, {100 * (med['B'][3] / med['A'][3] - 1):+.1f} % processor a request")


if __name__ == "__main__":
    main()
