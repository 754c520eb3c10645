#!/usr/bin/python3
"""Two sites in a real browser, the first holding a folder name that is no folder ("minta/x"):
a user with rights on both logs in, the query form opens on the second site, choosing the first
says which site is refused and keeps the form on the second, and a query of the second site
shows its calls. The data folder of the browser test is made into two sites with SQLite itself.

Usage: sites_browser_test.py <build folder> [screenshot folder]"""

import os
import sqlite3
import sys
import tempfile

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select

from browser_test import browser, february_2024, install, shot, start_server, stop, wait_for

REFUSED = "A(z) „Központ” telephely nem választható, hibás a mappaneve: minta/x"


def copy_tables(source, target):
    os.makedirs(target, exist_ok=True)
    with sqlite3.connect(os.path.join(source, "kalvora.sqlite")) as src, \
            sqlite3.connect(os.path.join(target, "kalvora.sqlite")) as dst:
        src.backup(dst)


def two_sites(data):
    """The data folder's one site becomes "Központ" with a folder name that is no folder, and a
    second site "Második" gets a copy of its tables and calls; anna may query both."""
    copy_tables(data, os.path.join(data, "masodik"))
    copy_tables(os.path.join(data, "DAT"), os.path.join(data, "masodik", "DAT"))
    with sqlite3.connect(os.path.join(data, "kalvora.sqlite")) as db:
        db.execute('UPDATE "user.db" SET "OneSys" = 0')
        db.execute('UPDATE "SYS.DBF" SET "Dir" = \'minta/x\' WHERE "Sys_ID" = 0')
        db.execute('INSERT INTO "SYS.DBF" ("Sys_ID", "SysName", "Dir", "Nod") VALUES (1, \'Második\', \'masodik\', \'2\')')
        db.execute('INSERT INTO "wwwRight.db" ("UserID", "RType", "RUnits", "RSys") SELECT r."UserID", r."RType", '
                   'r."RUnits", 1 FROM "wwwRight.db" r JOIN "wwwUsers.db" u ON u."UserID" = r."UserID" '
                   'WHERE u."LoginName" = \'anna\'')


def chosen_site(driver):
    return Select(driver.find_element(By.ID, "system")).first_selected_option.text


def run(build, shots):
    work = tempfile.mkdtemp(prefix="klvnet-sites-")
    proc = driver = None
    try:
        app = install(build, work)
        two_sites(os.path.join(app, "_data"))
        proc, port = start_server(app)
        base = f"http://127.0.0.1:{port}"
        driver = browser(work, os.path.join(work, "downloads"))

        driver.get(base + "/")
        driver.find_element(By.ID, "LoginName").send_keys("anna")
        driver.find_element(By.ID, "LoginPass").send_keys("anna-pw")
        driver.find_element(By.ID, "loginbtn").click()
        wait_for("the home page", lambda: driver.find_elements(By.ID, "menu"))

        driver.find_element(By.LINK_TEXT, "Kimenő hívások").click()
        wait_for("the query form", lambda: driver.find_elements(By.ID, "queryform"))
        assert chosen_site(driver) == "Második", f"the form opens on {chosen_site(driver)}"
        assert not driver.find_elements(By.ID, "notice")

        Select(driver.find_element(By.ID, "system")).select_by_visible_text("Központ")
        wait_for("the refusal", lambda: driver.find_elements(By.ID, "notice"))
        told = driver.find_element(By.ID, "notice").text
        assert told == REFUSED, told
        assert chosen_site(driver) == "Második", "the form stays on the site that can be used"
        shot(driver, shots, "site_refused.png")

        february_2024(driver)
        Select(driver.find_element(By.ID, "ext")).select_by_value("100")
        driver.find_element(By.ID, "querybtn").click()
        wait_for("the result page", lambda: driver.find_elements(By.ID, "result"))
        rows = driver.find_elements(By.CSS_SELECTOR, "#result tr.stEven, #result tr.stOdd")
        assert rows, "the second site's calls"
        print(f"sites browser test passed: refused with \"{told}\", {len(rows)} rows of the second site")
    finally:
        stop(driver, proc, work)


if __name__ == "__main__":
    run(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None)
