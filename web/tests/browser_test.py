#!/usr/bin/python3
"""The whole way through the web query server in a real browser: headless Chromium logs in,
chooses units, queries a month, pages the result, downloads the workbooks (read back with
xlrd) and looks at the call-density picture; every page the server builds is checked for
well-formed HTML with html5lib. The server runs as a program of its own on loopback, in a
folder laid out as an installation, under Qt's offscreen platform.

Usage: browser_test.py <build folder> [screenshot folder]"""

import html5lib
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request
import xlrd
from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

DEADLINE = 60  # seconds for any one wait


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


OPENER = urllib.request.build_opener(NoRedirect)


def fetch(url, data=None):
    """Status, headers and text of an answer, without following redirects."""
    body = urllib.parse.urlencode(data).encode() if data is not None else None
    try:
        with OPENER.open(url, body, timeout=DEADLINE) as r:
            return r.status, r.headers, r.read().decode("utf-8")
    except urllib.error.HTTPError as e:
        return e.code, e.headers, e.read().decode("utf-8", "replace")


def well_formed(name, text):
    parser = html5lib.HTMLParser(strict=True)
    try:
        parser.parse(text)
    except html5lib.html5parser.ParseError as e:
        raise AssertionError(f"{name} is not well-formed HTML: {e}") from e


def wait_for(what, test, deadline=DEADLINE):
    until = time.monotonic() + deadline
    while time.monotonic() < until:
        value = test()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"gave up waiting for {what} after {deadline} s")


def install(build, work, load_users=0, calls=None):
    app = os.path.join(work, "app")
    os.makedirs(os.path.join(app, "bin"))
    shutil.copy2(os.path.join(build, "bin", "klvnet"), os.path.join(app, "bin", "klvnet"))
    for folder in ("wwwRoot", "wwwTemplate"):
        shutil.copytree(os.path.join(build, folder), os.path.join(app, folder))
    subprocess.run([os.path.join(build, "tests", "klvnet_testdata"), os.path.join(app, "_data"), str(load_users)]
                   + ([str(calls)] if calls else []), check=True, timeout=DEADLINE * 5)
    with open(os.path.join(app, "bin", "klvnet.ini"), "w") as ini:
        ini.write("[Config]\nServIP=127.0.0.1\nPort=0\nLogToFile=1\nTimeOut=5\n")
    return app


def start_server(app, prefix=()):
    """Starts klvnet (behind the command prefix given, as prlimit) and waits until it listens: the
    process and its port."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    log = os.path.join(app, "bin", "klvnet.log")
    if os.path.exists(log):
        os.remove(log)
    proc = subprocess.Popen(list(prefix) + [os.path.join(app, "bin", "klvnet")], env=env, cwd=app,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def port():
        if proc.poll() is not None:
            raise AssertionError("klvnet ended at start")
        if os.path.exists(log):
            m = re.search(r"waiting for connections on port (\d+)", open(log, encoding="utf-8").read())
            return int(m.group(1)) if m else None
        return None

    return proc, wait_for("the server to listen", port)


def month_query(port, max_rows, workbook=False, deadline=60):
    """Logs "admin" in, shows every column and max_rows rows on a page ("Mind": all) and queries
    January 2024 of every extension (with the workbook when asked): the session id once the
    result is there. Only the start of a result page is read while waiting, as it may be long."""
    base = f"http://127.0.0.1:{port}"
    _, _, home = fetch(base + "/login.html", {"LoginName": "admin", "LoginPass": "admin-pw"})
    sid = re.search(r"sessid=([0-9A-F]{32})", home).group(1)
    _, _, form = fetch(f"{base}/unit.html?sessid={sid}&rt=0")
    token = re.search(r'name="token" value="([0-9A-F]{32})"', form).group(1)
    prefs = {"SavePref": "1", "MaxRows": str(max_rows), "token": token}
    for k in range(17):  # every column shown, in its own place
        prefs.update({f"f{k}": str(k + 1), f"v{k}": "1"})
    fetch(f"{base}/home.html?sessid={sid}", prefs)
    query = [("syear", "2024"), ("smonth", "1"), ("sday", "1"), ("eyear", "2024"), ("emonth", "1"), ("eday", "31"),
             ("minval", "0"), ("ordr", "0"), ("token", token)] + [("ext", str(100 + e)) for e in range(60)]
    fetch(f"{base}/query.html?sessid={sid}&rt=0", query + ([("xls", "1")] if workbook else []))

    def result():
        with urllib.request.urlopen(f"{base}/query.html?sessid={sid}&rt=0", timeout=600) as r:
            return 'id="result"' in r.read(200000).decode("utf-8", "replace")

    wait_for("the result page", result, deadline)
    return sid


def browser(work, downloads):
    opts = Options()
    for arg in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-dev-shm-usage", "--window-size=1280,1000",
                "--user-data-dir=" + tempfile.mkdtemp(prefix="profile-", dir=work)):
        opts.add_argument(arg)
    opts.binary_location = "/usr/bin/chromium"
    opts.add_experimental_option("prefs", {"download.default_directory": downloads,
                                           "download.prompt_for_download": False})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=opts)
    driver.set_page_load_timeout(DEADLINE)
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return driver


def february_2024(driver):
    """The query form set to February 2024 (the month of the test data) without a minimum value."""
    Select(driver.find_element(By.ID, "syear")).select_by_value("2024")
    Select(driver.find_element(By.ID, "smonth")).select_by_value("2")
    Select(driver.find_element(By.ID, "eyear")).select_by_value("2024")
    Select(driver.find_element(By.ID, "emonth")).select_by_value("2")
    for field, value in (("sday", "1"), ("eday", "29"), ("minval", "0")):
        element = driver.find_element(By.ID, field)
        element.clear()
        element.send_keys(value)


def sessid_of(driver):
    m = re.search(r"sessid=([0-9A-F]{32})", driver.page_source)
    assert m, "the page carries no session"
    return m.group(1)


def shot(driver, shots, name):
    if shots:
        os.makedirs(shots, exist_ok=True)
        driver.save_screenshot(os.path.join(shots, name))


def downloaded(downloads, prefix):
    for name in os.listdir(downloads):
        if name.startswith(prefix) and name.endswith(".xls"):
            return os.path.join(downloads, name)
    return None


def stop(driver, proc, work):
    """Closes the browser, ends the server as a service manager does and removes the work folder."""
    if driver:
        driver.quit()
    if proc:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            proc.kill()
            raise AssertionError("klvnet did not end on SIGTERM")
    shutil.rmtree(work, ignore_errors=True)


def run(build, shots):
    work = tempfile.mkdtemp(prefix="klvnet-browser-")
    proc = None
    driver = None
    try:
        app = install(build, work)
        proc, port = start_server(app)
        base = f"http://127.0.0.1:{port}"
        downloads = os.path.join(work, "downloads")
        os.makedirs(downloads)
        driver = browser(work, downloads)

        driver.get(base + "/")
        status, headers, login_page = fetch(base + "/")
        assert status == 200 and headers["Referrer-Policy"] == "no-referrer"
        well_formed("login.html", login_page)
        driver.find_element(By.ID, "LoginName").send_keys("anna")
        driver.find_element(By.ID, "LoginPass").send_keys("anna-pw")
        driver.find_element(By.ID, "loginbtn").click()
        wait_for("the home page", lambda: driver.find_elements(By.ID, "menu"))
        assert "Kiss Anna" in driver.find_element(By.ID, "fullname").text
        sid = sessid_of(driver)
        shot(driver, shots, "home.png")
        for page in ("home.html", "pref.html", "unit.html?rt=0", "unit.html?rt=1"):
            path, _, query = page.partition("?")
            status, _, text = fetch(f"{base}/{path}?sessid={sid}" + ("&" + query if query else ""))
            assert status == 200, page
            well_formed(page, text)
        assert "Mellékek beállítása" not in driver.page_source, "no administration links without the right"

        driver.find_element(By.LINK_TEXT, "Kimenő hívások").click()
        wait_for("the query form", lambda: driver.find_elements(By.ID, "queryform"))
        february_2024(driver)
        units = Select(driver.find_element(By.ID, "ext"))
        offered = sorted(o.get_attribute("value") for o in units.options)
        assert offered == ["100", "101"], f"only the user's extensions are offered: {offered}"
        units.select_by_value("100")
        units.select_by_value("101")
        driver.find_element(By.ID, "xls").click()
        driver.find_element(By.ID, "graph").click()
        driver.find_element(By.ID, "querybtn").click()
        wait_for("the result page", lambda: driver.find_elements(By.ID, "result"))
        rows = driver.find_elements(By.CSS_SELECTOR, "#result tr.stEven, #result tr.stOdd")
        assert len(rows) == 25, f"a page holds 25 rows, not {len(rows)}"
        assert driver.find_element(By.ID, "page").text == "1"
        pages = int(driver.find_element(By.ID, "maxpage").text)
        assert pages >= 2
        summary = driver.find_element(By.ID, "summary").text
        assert "Összesen:" in summary and re.search(r"\d,\d\d Ft", summary), summary
        shot(driver, shots, "result.png")
        status, headers, text = fetch(f"{base}/query.html?sessid={sid}&rt=0&Page=1")
        well_formed("query.html", text)
        total = int(re.search(r"Összesen:</td><td class=\"r\">(\d+)", text).group(1))

        driver.find_element(By.CSS_SELECTOR, "img[alt='Next']").click()
        wait_for("the second page", lambda: driver.find_element(By.ID, "page").text == "2")
        first = driver.find_element(By.CSS_SELECTOR, "#result tr.stEven td").text
        assert first == "26", f"the second page goes on with row 26, not {first}"

        driver.find_element(By.CSS_SELECTOR, "img[alt='Részletezés']").click()
        detail = wait_for("the detail workbook", lambda: downloaded(downloads, "det"))
        time.sleep(0.5)
        book = xlrd.open_workbook(detail)
        sheet = book.sheet_by_index(0)
        assert sheet.cell_value(0, 0) == "Mellék", sheet.row_values(0)
        assert "Érték" in sheet.row_values(0)
        detail_rows = sum(book.sheet_by_index(i).nrows - 1 for i in range(book.nsheets))
        driver.find_element(By.CSS_SELECTOR, "img[alt='Összegzés']").click()
        summary_book = wait_for("the summary workbook", lambda: downloaded(downloads, "sum"))
        time.sleep(0.5)
        sums = xlrd.open_workbook(summary_book).sheet_by_index(0)
        assert sums.cell_value(0, 0) == "Kezdő időpont:" and sums.cell_value(0, 1) == "2024.02.01"
        assert sums.cell_value(13, 0) == "Összesen"
        assert int(sums.cell_value(13, 1)) <= detail_rows
        assert detail_rows >= total, (detail_rows, total)

        driver.find_element(By.CSS_SELECTOR, "img[alt='Graph']").click()
        wait_for("the call-density picture",
                 lambda: driver.execute_script(
                     "var i = document.getElementById('density'); return i && i.complete && i.naturalWidth;") == 640)
        status, _, text = fetch(f"{base}/busy.html?sessid={sid}&rt=0&resolution=3600")
        well_formed("busy.html", text)
        shot(driver, shots, "busy.png")
        other = fetch(f"{base}/tmp/det{sid}.xls")[0]
        assert other == 404, "a session's workbook needs its session"

        # A password change that fails says so on the home page.
        driver.get(f"{base}/pref.html?sessid={sid}")
        for field, value in (("passwd0", "anna-pw"), ("passwd1", "new-pw-1"), ("passwd2", "new-pw-2")):
            driver.find_element(By.ID, field).send_keys(value)
        driver.find_element(By.ID, "changepass").click()
        wait_for("the home page with its notice", lambda: driver.find_elements(By.ID, "notice"))
        assert "nem egyezik" in driver.find_element(By.ID, "notice").text
        shot(driver, shots, "passfailed.png")

        driver.get(f"{base}/home.html?sessid={sid}")
        driver.find_element(By.ID, "logout").click()
        wait_for("the login page", lambda: driver.find_elements(By.ID, "loginform"))
        status, headers, _ = fetch(f"{base}/home.html?sessid={sid}")
        assert status == 302 and headers["Location"] == "/", "the session has ended"

        # A wrong login tells nothing of which field was wrong.
        driver.find_element(By.ID, "LoginName").send_keys("anna")
        driver.find_element(By.ID, "LoginPass").send_keys("wrong")
        driver.find_element(By.ID, "loginbtn").click()
        wait_for("the refusal", lambda: driver.find_elements(By.ID, "errorbox"))
        assert driver.find_element(By.ID, "errorbox").text == "Hibás felhasználónév vagy jelszó."
        shot(driver, shots, "loginrefused.png")
        with urllib.request.urlopen(base + "/favicon.ico", timeout=DEADLINE) as r:
            assert r.headers["Content-Type"] == "image/x-icon" and r.read(4) == b"\0\0\1\0"

        # The administration pages, as the administrator sees them.
        status, _, home = fetch(base + "/login.html", {"LoginName": "admin", "LoginPass": "admin-pw"})
        asid = re.search(r"sessid=([0-9A-F]{32})", home).group(1)
        for page in ("admin.html?rt=2", "admin_left.html?rt=2", "admin_list.html?rt=2&deptkod=P1",
                     "admin.html?rt=2&edit=E&unit=100&deptkod=P1", "admin.html?rt=2&edit=D&deptkod=P1",
                     "admin.html?rt=3&edit=P&new=1", "admin.html?rt=3&edit=E&unit=100"):
            path, _, query = page.partition("?")
            status, _, text = fetch(f"{base}/{path}?sessid={asid}&{query}")
            assert status == 200, page
            well_formed(page, text)
        driver.get(f"{base}/admin.html?sessid={asid}&rt=2")
        shot(driver, shots, "admin.png")

        # New codes as they will be stored: a department code that is there already, and an
        # extension code with a blank after it, are refused with a word, and the form comes back
        # as it was typed; the tables hold each code once.
        for kind, form, code, name, told in (
                ("department", "edit=D&new=1", "P1", "Második pénzügy",
                 "Már létezik ilyen kódú költséghely (P1), az új költséghely nem jött létre."),
                ("extension", "edit=E&new=1&deptkod=P1", "100 ", "Második dolgozó",
                 "Már létezik ilyen kódú mellék (100), az új mellék nem jött létre.")):
            driver.get(f"{base}/admin.html?sessid={asid}&rt=2&{form}")
            driver.find_element(By.ID, "id").send_keys(code)
            driver.find_element(By.ID, "name").clear()
            driver.find_element(By.ID, "name").send_keys(name)
            driver.find_element(By.ID, "save").click()
            wait_for("the refusal", lambda: driver.find_elements(By.ID, "notice"))
            assert driver.find_element(By.ID, "notice").text == told, driver.find_element(By.ID, "notice").text
            assert driver.find_element(By.ID, "id").get_attribute("value") == code
            assert driver.find_element(By.ID, "name").get_attribute("value") == name
            shot(driver, shots, f"admin_{kind}_refused.png")
        with sqlite3.connect(os.path.join(app, "_data", "kalvora.sqlite")) as db:
            departments = db.execute('SELECT COUNT(*) FROM "CSOPORT.DBF" WHERE "Kod" = \'P1\'').fetchone()[0]
            extensions = db.execute('SELECT COUNT(*) FROM "mellek.dbf" WHERE TRIM("Mellek") = \'100\'').fetchone()[0]
        assert (departments, extensions) == (1, 1), (departments, extensions)
        status, headers, _ = fetch(f"{base}/login.html?sessid={asid}")
        assert status == 302 and headers["Location"] == "../", "the login page ends a live session"
        assert fetch(f"{base}/home.html?sessid={asid}")[0] == 302
        print(f"browser test passed: {total} calls, {pages} pages, {detail_rows} workbook rows")
    finally:
        stop(driver, proc, work)


if __name__ == "__main__":
    run(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None)
