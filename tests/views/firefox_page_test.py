"""The --html page in Firefox: Firefox opens it from file:// (no network) on a
virtual X display, and the test checks that

- the page logs no error and finishes drawing;
- the 3-D view is drawn (the molecule, and red, green and blue axes);
- each correlation plot and residual plot holds one mark per measured coupling
  with a vector;
- a hover over a mark shows its residue in the tooltip;
- the page asks for nothing but itself (no address outside file:, data:,
  blob: among the resources it loaded).

Firefox is driven through its own remote protocol (Marionette: length-prefixed
JSON over a local socket) by the small client below, so no separate driver is
needed. Headless Firefox offers no WebGL without a display: it runs under
Xvfb (xvfb-run).

    python3 firefox_page_test.py KAVO_BINARY SOURCE_DIR

Firefox and Xvfb come from Debian (firefox-esr, xvfb); KAVO_FIREFOX names
another Firefox. Exit status 77 (skipped) when one of them is missing."""

import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_checks import (OUTSIDE, check, check_tooltip, check_viewer,  # noqa: E402
                         measured_residues, write_page)

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


class Firefox:
    """One Firefox with a fresh profile on its own X display, and the commands
    of its remote protocol: [0, id, name, parameters] out, [1, id, error,
    result] back, each message as "length:json"."""

    def __init__(self, firefox, profile):
        os.makedirs(profile)
        with open(os.path.join(profile, "user.js"), "w") as f:
            # Port 0: any free port, written to MarionetteActivePort.
            f.write('user_pref("marionette.port", 0);\n'
                    'user_pref("browser.shell.checkDefaultBrowser", false);\n'
                    'user_pref("datareporting.policy.dataSubmissionEnabled", false);\n')
        self.process = subprocess.Popen(
            ["xvfb-run", "-a", "-s", "-screen 0 1400x1000x24", firefox, "--marionette",
             "-remote-allow-system-access", "--no-remote", "--width", "1400", "--height", "1000",
             "--profile", profile],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        port_file = os.path.join(profile, "MarionetteActivePort")
        deadline = time.monotonic() + 120
        while not (os.path.exists(port_file) and open(port_file).read().strip()):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("Firefox did not start its remote protocol")
            time.sleep(0.1)
        self.socket = socket.create_connection(
            ("127.0.0.1", int(open(port_file).read())), timeout=120)
        self.pending, self.last = b"", 0
        self.receive()  # the greeting
        self.command("WebDriver:NewSession", {"capabilities": {}})

    def receive(self):
        while b":" not in self.pending:
            self.pending += self.socket.recv(1 << 16)
        length, rest = self.pending.split(b":", 1)
        while len(rest) < int(length):
            rest += self.socket.recv(1 << 16)
        self.pending = rest[int(length):]
        return json.loads(rest[:int(length)])

    def command(self, name, parameters=None):
        self.last += 1
        message = json.dumps([0, self.last, name, parameters or {}]).encode()
        self.socket.sendall(str(len(message)).encode() + b":" + message)
        while True:
            kind, number, error, result = self.receive()
            if kind == 1 and number == self.last:
                if error:
                    raise RuntimeError(f"{name}: {error}")
                return result.get("value") if isinstance(result, dict) else result

    def script(self, text, *args):
        return self.command("WebDriver:ExecuteScript", {"script": text, "args": list(args)})

    def quit(self):
        try:
            self.command("Marionette:Quit", {"flags": ["eForceQuit"]})
            self.process.wait(30)
        except Exception:
            pass
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()


# The errors Firefox logged for pages from file:// (not for its own code):
# uncaught script errors and failed loads, read in the browser's chrome. Calls
# of console.error stay in the page's process, out of reach here; the
# Chromium test sees those.
ERRORS = """
const out = [];
for (const m of Services.console.getMessageArray() || [])
  if (m instanceof Ci.nsIScriptError && !(m.flags & (Ci.nsIScriptError.warningFlag |
      Ci.nsIScriptError.infoFlag)) && (m.sourceName || "").startsWith("file:"))
    out.push(m.errorMessage + " (" + m.sourceName + ":" + m.lineNumber + ")");
return out;
"""


def main():
    kavo, source = sys.argv[1], sys.argv[2]
    firefox = os.environ.get("KAVO_FIREFOX") or shutil.which("firefox-esr") or \
        shutil.which("firefox")
    for name, found in (("Firefox", firefox), ("xvfb-run", shutil.which("xvfb-run"))):
        if not found:
            print(f"skipped: {name} is not installed (scripts/setup.sh installs firefox-esr "
                  "and xvfb with the test packages)")
            return 77
    failures = []
    with tempfile.TemporaryDirectory(prefix="kavo_firefox.") as tmp:
        page = os.path.join(tmp, "report.html")
        error = write_page(kavo, source, page)
        if error is not None:
            print(error)
            return 1
        browser = Firefox(firefox, os.path.join(tmp, "profile"))
        try:
            browser.command("WebDriver:Navigate", {"url": "file://" + page})
            deadline = time.monotonic() + 60
            while not browser.script(
                    "return document.body.getAttribute('data-kavo-ready')"):
                if time.monotonic() > deadline:
                    break
                time.sleep(0.2)
            check(browser.script("return document.body.getAttribute('data-kavo-ready')"),
                  "the page finishes drawing", failures)
            data = json.loads(browser.script(
                "return document.getElementById('kavo-data').textContent"))
            report = data["report"]

            viewer = browser.script("return document.getElementById('kavo-viewer')")
            check_viewer(
                lambda: base64.b64decode(browser.command(
                    "WebDriver:TakeScreenshot",
                    {"id": viewer[ELEMENT], "full": False, "hash": False, "scroll": True})),
                os.path.join(tmp, "viewer.png"), failures)

            for key, rows in measured_residues(report).items():
                for plot in ("correlation", "residuals"):
                    marks = sorted(browser.script(
                        "return [...document.querySelectorAll(arguments[0])].map("
                        "m => +m.getAttribute('data-residue'))",
                        f'.kavo-mark[data-panel="{plot}-{key}"]'))
                    check(marks == rows and rows,
                          f"{plot} plot of {key}: {len(marks)} marks for {len(rows)} couplings",
                          failures)

            # A hover over a mark that no other covers at its centre.
            mark = browser.script("""
                document.getElementById('kavo-correlation').scrollIntoView({block: 'center'});
                return [...document.querySelectorAll(
                    '.kavo-mark[data-panel="correlation-steric"]')].find(m => {
                    const b = m.getBoundingClientRect();
                    return document.elementFromPoint(b.x + b.width / 2, b.y + b.height / 2) === m;
                });""")
            browser.command("WebDriver:PerformActions", {"actions": [{
                "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                "actions": [{"type": "pointerMove", "duration": 0, "origin": mark,
                             "x": 0, "y": 0}]}]})
            residue, kind, shown, text = browser.script(
                "const t = document.getElementById('kavo-tooltip');"
                "return [arguments[0].getAttribute('data-residue'),"
                " arguments[0].getAttribute('data-type'), !t.hidden, t.textContent]", mark)
            check_tooltip(shown, text, residue, kind, data["view"], failures)

            outside = browser.script(OUTSIDE)
            check(not outside, f"the page loads nothing from outside: {outside}", failures)

            browser.command("Marionette:SetContext", {"value": "chrome"})
            errors = browser.script(ERRORS)
            for e in errors:
                print("console:", e)
            check(not errors, "no errors logged", failures)
        finally:
            browser.quit()
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
