"""The --html page in a real browser: headless Chromium opens it from file://
(no network), and the test checks that

- the page logs no console error and finishes drawing;
- the 3-D view is drawn: a screenshot of the viewer holds the molecule and the
  axes (many pixels that are not background, among them red, green and blue);
- each correlation plot and residual plot holds one mark per measured coupling
  with a vector, as the page's own data lists them;
- a hover over a mark shows its residue in the tooltip;
- a click on a coupling type hides its marks and a second click shows them;
- the tables hold the tensors, every setting and every message of the run;
- the page asks for nothing but itself: no address outside file:, data: and
  blob: among the resources it loaded, with every host name unresolvable.

    python3 html_browser_test.py KAVO_BINARY SOURCE_DIR

Chromium and its driver come from Debian (chromium, chromium-driver,
python3-selenium); KAVO_CHROMIUM and KAVO_CHROMEDRIVER name others. Exit
status 77 (skipped) when one of them is missing."""

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_checks import (OUTSIDE, check, check_tooltip, check_viewer,  # noqa: E402
                         measured_residues, write_page)


def skip(why):
    print("skipped: " + why + " (scripts/setup.sh installs chromium, chromium-driver and "
          "python3-selenium with the test packages)")
    return 77


def browser(chromium, chromedriver, profile):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
                 "--window-size=1400,1000", "--user-data-dir=" + profile,
                 "--host-resolver-rules=MAP * ~NOTFOUND"):
        options.add_argument(flag)
    # Chromium refuses to start as root without it; users are not root.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(executable_path=chromedriver), options=options)


def main():
    kavo, source = sys.argv[1], sys.argv[2]
    chromium = os.environ.get("KAVO_CHROMIUM") or shutil.which("chromium") or \
        shutil.which("chromium-browser")
    chromedriver = os.environ.get("KAVO_CHROMEDRIVER") or shutil.which("chromedriver")
    if not chromium:
        return skip("Chromium is not installed")
    if not chromedriver:
        return skip("ChromeDriver is not installed")
    try:
        import selenium  # noqa: F401
    except ImportError:
        return skip("Selenium for Python is not installed")
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait

    examples = os.path.join(source, "examples")
    failures = []
    with tempfile.TemporaryDirectory(prefix="kavo_html.") as tmp:
        page = os.path.join(tmp, "report.html")
        error = write_page(kavo, source, page)
        if error is not None:
            print(error)
            return 1
        driver = browser(chromium, chromedriver, os.path.join(tmp, "profile"))
        try:
            driver.get("file://" + page)
            WebDriverWait(driver, 60).until(
                lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-kavo-ready"))
            data = json.loads(driver.execute_script(
                "return document.getElementById('kavo-data').textContent"))
            report = data["report"]

            viewer = driver.find_element(By.ID, "kavo-viewer")
            check(driver.find_elements(By.CSS_SELECTOR, "#kavo-viewer canvas"),
                  "the 3-D view has its canvas", failures)
            check_viewer(lambda: viewer.screenshot_as_png, os.path.join(tmp, "viewer.png"),
                         failures)

            for key, rows in measured_residues(report).items():
                for plot in ("correlation", "residuals"):
                    marks = driver.find_elements(
                        By.CSS_SELECTOR, f'.kavo-mark[data-panel="{plot}-{key}"]')
                    check(len(marks) == len(rows) > 0,
                          f"{plot} plot of {key}: {len(marks)} marks for {len(rows)} couplings",
                          failures)
                    residues = sorted(int(m.get_attribute("data-residue")) for m in marks)
                    check(residues == rows,
                          f"{plot} plot of {key}: the marks' residues are the couplings'",
                          failures)

            # A hover over a mark shows its residue: marks that no other covers
            # at their centre, from both ends of the list.
            driver.execute_script(
                "document.getElementById('kavo-correlation').scrollIntoView({block: 'center'})")
            marks = driver.execute_script("""
                const all = [...document.querySelectorAll(
                    '.kavo-mark[data-panel="correlation-steric"]')];
                const free = all.filter(m => {
                    const b = m.getBoundingClientRect();
                    return document.elementFromPoint(b.x + b.width / 2, b.y + b.height / 2) === m;
                });
                return [free[0], free[free.length - 1]];""")
            tip = driver.find_element(By.ID, "kavo-tooltip")
            for mark in marks:
                ActionChains(driver).move_to_element(mark).perform()
                check_tooltip(tip.is_displayed(), tip.text, mark.get_attribute("data-residue"),
                              mark.get_attribute("data-type"), data["view"], failures)

            # A click on a type hides its marks in every plot, a second shows them.
            def shown(t):
                return sum(1 for m in driver.find_elements(
                    By.CSS_SELECTOR, f'.kavo-mark[data-type="{t}"]') if m.is_displayed())
            before = shown(0)
            button = driver.find_element(By.CSS_SELECTOR, '#kavo-legend button[data-type="0"]')
            driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", button)
            button.click()
            check(before > 0 and shown(0) == 0 and shown(1) > 0,
                  f"a click on N-H hides its {before} marks and no others", failures)
            button.click()
            check(shown(0) == before, "a second click shows them again", failures)

            settings = driver.find_elements(By.CSS_SELECTOR, "#kavo-settings tr")
            check(len(settings) == len(report["effective_settings"]),
                  f"every setting used is listed ({len(settings)})", failures)
            notes = driver.find_elements(By.CSS_SELECTOR, "#kavo-notes li.kavo-note")
            distinct = {(d["kind"], d["text"]) for d in report["diagnostics"]}
            check(len(notes) == len(distinct) > 0, f"every message is listed ({len(notes)})",
                  failures)
            tensor = driver.find_element(By.ID, "kavo-tensor-steric").text
            check(f"{report['tensor']['da_nh_hz']:.2f} Hz" in tensor,
                  "the tensor table gives Da(NH)", failures)
            check(driver.find_elements(By.ID, "kavo-tensor-fit"), "the fit has its table",
                  failures)

            outside = driver.execute_script(OUTSIDE)
            check(not outside, f"the page loads nothing from outside: {outside}", failures)

            def console_errors():
                errors = [e for e in driver.get_log("browser") if e.get("level") == "SEVERE"]
                for e in errors:
                    print("console:", e.get("message"))
                return errors
            check(not console_errors(), "no console errors", failures)

            # A run without couplings: the predicted tensor alone, no marks.
            bare = os.path.join(tmp, "bare.html")
            run = subprocess.run(
                [kavo, "-A" + os.path.join(examples, "bicelle.params"), "--html=" + bare,
                 os.path.join(examples, "2MJB.model1.kavo-pdb")], capture_output=True, text=True)
            check(run.returncode == 0, "a run without couplings writes its page", failures)
            driver.get("file://" + bare)
            WebDriverWait(driver, 60).until(
                lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-kavo-ready"))
            check(not driver.find_elements(By.CSS_SELECTOR, ".kavo-mark") and
                  not driver.find_elements(By.ID, "kavo-tensor-fit") and
                  driver.find_elements(By.CSS_SELECTOR, "#kavo-viewer canvas"),
                  "without couplings: the 3-D view and the predicted tensor, no marks", failures)
            check(not console_errors(), "no console errors without couplings", failures)
        finally:
            driver.quit()
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
