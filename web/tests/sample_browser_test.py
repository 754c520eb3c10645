#!/usr/bin/python3
"""The sample installation's calls in a browser, as a newcomer sees them after the run command:
klvmain lays the sample into an empty data folder, klvbatch prices its calls, klvnet starts on
the address the sample gives it (on a free port), and headless Chromium logs in as the sample's
web user with the password the README names, asks for the outgoing and the incoming calls of
the form as it comes and finds every call of the sample. The password is nowhere in the data
folder in the clear.

Usage: sample_browser_test.py <build folder> <sample folder> [screenshot folder]"""

import configparser
import os
import re
import shutil
import subprocess
import sys
import tempfile

from selenium.webdriver.common.by import By

from browser_test import DEADLINE, browser, shot, start_server, stop, wait_for

LOGIN, PASSWORD = "minta", "minta-jelszo"
OUTGOING, INCOMING = 268, 52  # the calls of the sample's raw file


def run_program(app, env, *args):
    done = subprocess.run([os.path.join(app, "bin", args[0]), *args[1:]], env=env, cwd=app, capture_output=True,
                          text=True, timeout=DEADLINE * 5)
    return done.returncode, done.stderr


def install(build, sample, work):
    """An installation as the run command makes it: the programs, the web folders beside them,
    the sample laid down and its calls priced."""
    app = os.path.join(work, "app")
    os.makedirs(os.path.join(app, "bin"))
    for program in ("klvmain", "klvbatch", "klvnet"):
        shutil.copy2(os.path.join(build, "bin", program), os.path.join(app, "bin", program))
    for folder in ("wwwRoot", "wwwTemplate"):
        shutil.copytree(os.path.join(build, folder), os.path.join(app, folder))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TMPDIR=work,
               XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_RUNTIME_DIR=tempfile.mkdtemp(dir=work))
    code, output = run_program(app, env, "klvmain", "--install-sample", sample)
    assert code == 0, f"the sample set-up ended with {code}: {output}"
    assert "http://127.0.0.1:8080/" in output and f'"{LOGIN}"' in output, output
    code, output = run_program(app, env, "klvbatch", "/closeafter")
    assert code == 0, f"the batch program ended with {code}: {output}"
    return app


def server_options(app):
    ini = configparser.ConfigParser(interpolation=None)
    ini.optionxform = str
    ini.read(os.path.join(app, "bin", "klvnet.ini"), encoding="utf-8")
    return ini


def password_in_clear(folder):
    for root, _, files in os.walk(folder):
        for name in files:
            with open(os.path.join(root, name), "rb") as f:
                if PASSWORD.encode() in f.read():
                    return os.path.join(root, name)
    return None


def query(driver, base, sid, link):
    """The query form of a report as it comes, sent as it is; the calls it found."""
    driver.get(f"{base}/home.html?sessid={sid}")
    driver.find_element(By.LINK_TEXT, link).click()
    wait_for("the query form", lambda: driver.find_elements(By.ID, "queryform"))
    chosen = [o.get_attribute("value") for o in driver.find_elements(By.CSS_SELECTOR, "#ext option:checked")]
    assert len(chosen) == 10, f"the sample's ten extensions come chosen, not {chosen}"
    driver.find_element(By.ID, "querybtn").click()
    wait_for("the result page", lambda: driver.find_elements(By.ID, "result"))
    summary = driver.find_element(By.ID, "summary").text
    found = re.search(r"Összesen:\s*(\d+)", summary)
    assert found, summary
    return int(found.group(1))


def run(build, sample, shots):
    work = tempfile.mkdtemp(prefix="klvnet-sample-")
    proc = driver = None
    try:
        app = install(build, sample, work)
        options = server_options(app)
        assert options["Config"]["ServIP"] == "127.0.0.1" and options["Config"]["Port"] == "8080", \
            "the sample's server answers this machine only, on a port that needs no right"
        clear = password_in_clear(os.path.join(app, "_data"))
        assert clear is None, f"the sample's password stands in the clear in {clear}"

        # A free port instead of the sample's, which this machine may use otherwise.
        options["Config"]["Port"] = "0"
        options["Config"]["LogToFile"] = "1"
        with open(os.path.join(app, "bin", "klvnet.ini"), "w", encoding="utf-8") as f:
            options.write(f, space_around_delimiters=False)
        proc, port = start_server(app)
        base = f"http://127.0.0.1:{port}"
        driver = browser(work, os.path.join(work, "downloads"))

        driver.get(base + "/")
        driver.find_element(By.ID, "LoginName").send_keys(LOGIN)
        driver.find_element(By.ID, "LoginPass").send_keys(PASSWORD)
        driver.find_element(By.ID, "loginbtn").click()
        wait_for("the home page", lambda: driver.find_elements(By.ID, "menu"))
        assert "Minta felhasználó" in driver.find_element(By.ID, "fullname").text
        sid = re.search(r"sessid=([0-9A-F]{32})", driver.page_source).group(1)
        shot(driver, shots, "sample_home.png")

        outgoing = query(driver, base, sid, "Kimenő hívások")
        shot(driver, shots, "sample_outgoing.png")
        incoming = query(driver, base, sid, "Bejövő hívások")
        assert (outgoing, incoming) == (OUTGOING, INCOMING), \
            f"{outgoing} outgoing and {incoming} incoming calls found, not {OUTGOING} and {INCOMING}"
        print(f"sample browser test passed: {outgoing} outgoing and {incoming} incoming calls")
    finally:
        stop(driver, proc, work)


if __name__ == "__main__":
    run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3] if len(sys.argv) > 3 else None)
