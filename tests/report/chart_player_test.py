#!/usr/bin/env python3
"""The General template's chart player and menu in headless Chromium.

    chart_player_test.py <kvsa-chart-fixtures> <screenshot folder>

The fixture program writes a report folder whose charts the chart writer
made; this checks that every URL its pages name exists, then opens each page
from file:// and from a local HTTP server on 127.0.0.1 and checks, through
the DOM, the SVG each chart box holds (or its message), that no script error
went uncaught, that no request left the report folder and that no label ran
as markup. The left menu is opened, folders are toggled, its links checked.
Screenshots of the file:// pass go to the screenshot folder.

Chromium is driven over its DevTools pipe (python3's standard library only).
Exit 77 (skipped) when no chromium is found: KVSA_CHROMIUM, else chromium or
chromium-browser on PATH.
"""
import functools
import html.parser
import http.server
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import base64

SKIP = 77
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)
    return cond


# ---- the URLs the pages name ---------------------------------------------

class UrlCollector(html.parser.HTMLParser):
    """Every src, href, background and chart reference, noscript and
    noframes parts included (the parser does not skip them)."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.urls = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if value is None:
                continue
            if name in ("src", "href", "background"):
                self.urls.append(value)
            elif name == "data-chart":
                self.urls.append(value)
                self.urls.append(re.sub(r"[?#].*$", "", value) + ".js")


def local_part(url):
    return re.sub(r"[?#].*$", "", url)


def check_references(folder):
    expected_missing = {"Fixture_Missing.xml", "Fixture_Missing.xml.js", "Fixture_Xml_Only.xml.js"}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.endswith((".html", ".js", ".css")):
            with open(path, encoding="utf-8") as f:
                text = f.read()
            # Nothing may come from outside the report folder.
            check(not re.search(r"(?i)(https?:)?//[a-z0-9.-]+\.[a-z]{2,}/|@import|@font-face", text.replace(
                "http://www.w3.org/", "")), f"{name} names an outside resource")
        if not name.endswith(".html"):
            continue
        collector = UrlCollector()
        with open(path, encoding="utf-8") as f:
            collector.feed(f.read())
        check(collector.urls, f"{name} names no URL")
        for url in collector.urls:
            target = local_part(url)
            if not target:
                continue
            check(not re.match(r"(?i)[a-z][a-z0-9+.-]*:", target), f"{name}: absolute URL {url}")
            if target in expected_missing:
                continue
            check(os.path.isfile(os.path.join(folder, target)), f"{name} refers to missing {target}")
    with open(os.path.join(folder, "menu.js"), encoding="utf-8") as f:
        menu = f.read()
    for link in re.findall(r'g(?:Fld|Lnk)\((?:"R", )?"[^"]*",\s*"([^"]*)"\)', menu):
        target = local_part(link)
        if target and not target.startswith("javascript:"):
            check(os.path.isfile(os.path.join(folder, target)), f"menu.js refers to missing {target}")


# ---- Chromium over the DevTools pipe ---------------------------------------

def find_chromium():
    for candidate in (os.environ.get("KVSA_CHROMIUM"), "chromium", "chromium-browser"):
        if candidate:
            path = shutil.which(candidate)
            if path:
                return path
    return None


class Browser:
    def __init__(self, exe, profile):
        to_child_r, self._to_child = os.pipe()
        self._from_child, from_child_w = os.pipe()
        args = [exe, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile, "--remote-debugging-pipe", "--window-size=900,720",
                "--hide-scrollbars", "--allow-file-access-from-files=false"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        args.append("about:blank")

        def fds():
            os.dup2(to_child_r, 3)
            os.dup2(from_child_w, 4)

        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, pass_fds=(3, 4), preexec_fn=fds)
        os.close(to_child_r)
        os.close(from_child_w)
        self._next = 0
        self._replies = {}
        self.events = queue.Queue()
        self._cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.call(domain + ".enable", session=self.session)

    def _read(self):
        buf = b""
        while True:
            chunk = os.read(self._from_child, 65536)
            if not chunk:
                return
            buf += chunk
            while b"\0" in buf:
                raw, buf = buf.split(b"\0", 1)
                msg = json.loads(raw)
                if "id" in msg:
                    with self._cond:
                        self._replies[msg["id"]] = msg
                        self._cond.notify_all()
                else:
                    self.events.put(msg)

    def call(self, method, params=None, session=None, timeout=20):
        self._next += 1
        msg = {"id": self._next, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        os.write(self._to_child, json.dumps(msg).encode() + b"\0")
        end = time.time() + timeout
        with self._cond:
            while self._next not in self._replies:
                left = end - time.time()
                if left <= 0:
                    raise TimeoutError(method)
                self._cond.wait(left)
            reply = self._replies.pop(self._next)
        if "error" in reply:
            raise RuntimeError(f"{method}: {reply['error']}")
        return reply.get("result", {})

    def page(self, method, params=None):
        return self.call(method, params, session=self.session)

    def evaluate(self, expr):
        result = self.page("Runtime.evaluate", {"expression": expr, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError(f"evaluate: {result['exceptionDetails']}")
        return result["result"].get("value")

    def drain(self):
        out = []
        while True:
            try:
                out.append(self.events.get_nowait())
            except queue.Empty:
                return out

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


READY = """(function () {
  var boxes = document.querySelectorAll('div.kvsa-chart');
  if (document.readyState !== 'complete') return false;
  for (var i = 0; i < boxes.length; i++) {
    var s = boxes[i].getAttribute('data-state');
    if (s !== 'drawn' && s !== 'message') return false;
  }
  return true;
})()"""

FACTS = """(function () {
  function texts(box, sel) {
    return Array.prototype.map.call(box.querySelectorAll(sel), function (n) {
      var t = n.querySelector('title');
      return t ? t.textContent : n.textContent;
    });
  }
  // The text a label shows (without its title).
  function shown(box, sel) {
    return Array.prototype.map.call(box.querySelectorAll(sel), function (n) {
      var t = n.tagName === 'text' ? n : n.querySelector('text');
      return t && t.firstChild ? t.firstChild.nodeValue : '';
    });
  }
  // Label and legend texts that reach past the chart's left or right edge.
  function outside(box, svg) {
    if (!svg) return [];
    var width = Number(svg.getAttribute('width'));
    return Array.prototype.filter.call(box.querySelectorAll('.kvsa-label, .kvsa-legend text'), function (n) {
      var b = n.getBBox();
      return b.x < 0 || b.x + b.width > width + 0.5;
    }).map(function (n) { return n.firstChild ? n.firstChild.nodeValue : ''; });
  }
  return {
    injected: window.kvsaInjected === undefined ? null : window.kvsaInjected,
    strayMarkup: document.querySelectorAll('.kvsa-chart img, .kvsa-chart b, .kvsa-chart i, .kvsa-chart script').length,
    boxes: Array.prototype.map.call(document.querySelectorAll('div.kvsa-chart'), function (box) {
      var svg = box.querySelector('svg');
      return {
        state: box.getAttribute('data-state'),
        message: texts(box, '.kvsa-chart-message').join(''),
        type: svg ? svg.getAttribute('data-type') : null,
        width: svg ? Number(svg.getAttribute('width')) : 0,
        height: svg ? Number(svg.getAttribute('height')) : 0,
        slices: box.querySelectorAll('.kvsa-slice').length,
        bars: box.querySelectorAll('.kvsa-bar').length,
        lines: Array.prototype.map.call(box.querySelectorAll('.kvsa-line'), function (l) {
          return l.getAttribute('points').split(' ').length; }),
        labels: texts(box, '.kvsa-label'),
        legend: texts(box, '.kvsa-legend'),
        shownLabels: shown(box, '.kvsa-label'),
        shownLegend: shown(box, '.kvsa-legend'),
        outside: outside(box, svg),
        caption: texts(box, '.kvsa-caption').join(''),
        percents: texts(box, '.kvsa-percent'),
        handle: !!box.querySelector('.kvsa-scroll-handle')
      };
    })
  };
})()"""


def open_page(browser, url, folder_url):
    """Loads url, waits until every chart box is settled, and returns the
    DOM facts with the uncaught errors and the requests that left the
    folder."""
    browser.drain()
    browser.page("Page.navigate", {"url": url})
    end = time.time() + 15
    while time.time() < end:
        try:
            if browser.evaluate(READY):
                break
        except RuntimeError:
            pass
        time.sleep(0.05)
    else:
        check(False, f"{url}: charts not settled")
    time.sleep(0.1)
    facts = browser.evaluate(FACTS)
    errors, outside = [], []
    for ev in browser.drain():
        method, params = ev.get("method"), ev.get("params", {})
        if method == "Runtime.exceptionThrown":
            errors.append(params["exceptionDetails"].get("exception", {}).get("description") or
                          params["exceptionDetails"].get("text"))
        elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            errors.append("console.error: " + json.dumps(params.get("args")))
        elif method == "Log.entryAdded" and params["entry"].get("level") == "error" and \
                params["entry"].get("source") not in ("network",):
            errors.append("log: " + params["entry"].get("text", ""))
        elif method == "Network.requestWillBeSent":
            req = params["request"]["url"]
            if not req.startswith(folder_url) and not req.startswith("data:") and req != "about:blank":
                outside.append(req)
    return facts, errors, outside


def screenshot(browser, path):
    data = browser.page("Page.captureScreenshot", {"format": "png"})["data"]
    with open(path, "wb") as f:
        f.write(base64.b64decode(data))


def check_charts(name, facts, over_http):
    boxes = facts["boxes"]
    check(facts["injected"] is None and facts["strayMarkup"] == 0, f"{name}: a label ran as markup")
    if name == "several.html":
        # Three charts on one page, each box with its own data.
        got = [(x["state"], x["type"], x["slices"], x["bars"], x["lines"], x["handle"]) for x in boxes]
        check(got == [("drawn", "pie", 5, 0, [], False), ("drawn", "bar", 0, 4, [], False),
                      ("drawn", "line", 0, 0, [30, 30], True)], f"{name}: three charts {got}")
        return
    for x in boxes:
        check(not x["outside"], f"{name}: labels cut at the chart's edge {x['outside']}")
        for kind in ("shownLabels", "shownLegend"):
            whole = x["labels" if kind == "shownLabels" else "legend"]
            # Labels of different texts read differently.
            pairs = {}
            for s, w in zip(x[kind], whole):
                pairs.setdefault(s, set()).add(w)
            check(all(len(v) == 1 for v in pairs.values()), f"{name}: {kind} repeat {x[kind]}")
    if not check(len(boxes) == 1, f"{name}: one chart box, got {len(boxes)}"):
        return
    b = boxes[0]
    drawn = b["state"] == "drawn"
    if name == "pie.html":
        check(drawn and b["type"] == "pie" and b["slices"] == 5, f"{name}: five slices {b}")
        check(b["legend"] == ["Firefox", "Chrome", "Safari", "Opera", "Edge"], f"{name}: legend {b['legend']}")
        check(all(p.endswith("%") for p in b["percents"]) and b["percents"], f"{name}: percentages {b['percents']}")
    elif name == "line7.html":
        check(drawn and b["type"] == "line" and b["lines"] == [7], f"{name}: one line of 7 {b}")
        check(b["labels"] == ["Day 1", "Day 3", "Day 5", "Day 7"], f"{name}: skip 1 labels {b['labels']}")
        check(b["caption"] == "Visits" and b["legend"] == [] and not b["handle"], f"{name}: caption, no legend {b}")
    elif name == "line60.html":
        # A window of 30 points from the 11th, every fifth label, a scroll bar.
        check(drawn and b["lines"] == [30] and b["handle"], f"{name}: 30-point window with scroll bar {b}")
        check(b["labels"] == ["D11", "D16", "D21", "D26", "D31", "D36"], f"{name}: labels {b['labels']}")
    elif name == "column.html":
        check(drawn and b["type"] == "column" and b["bars"] == 24, f"{name}: 24 columns {b}")
        check(b["labels"][:2] == ["H1", "H2"] and b["caption"] == "Hits", f"{name}: labels {b['labels']}")
    elif name == "bar.html":
        check(drawn and b["type"] == "bar" and b["bars"] == 10 and b["height"] == 280, f"{name}: 10 bars, 600x280 {b}")
        check(len(b["labels"]) == 10 and b["labels"][0] == "/a/rather/long/path/of/the/site/number-1/index.html?page=1",
              f"{name}: long labels kept whole in their titles {b['labels'][:1]}")
    elif name == "dates.html":
        # Every date whole (the last one too), six series in legend rows,
        # their names cut in the middle and whole in their titles.
        days = ["2015/05/17", "2015/05/18", "2015/05/19", "2015/05/20"]
        check(drawn and b["lines"] == [4] * 6, f"{name}: six lines of 4 {b}")
        check(b["shownLabels"] == days and b["labels"] == days, f"{name}: dates {b['shownLabels']}")
        posts = [f"/blog/2024/03/parsing-logs-with-awk-part-{i}.html" for i in range(1, 7)]
        check(b["legend"] == posts, f"{name}: whole names on hover {b['legend']}")
        check(all(s.startswith("/blog/") and s.endswith(f"{i}.html") and "\u2026" in s
                  for i, s in zip(range(1, 7), b["shownLegend"])), f"{name}: legend cut in the middle {b['shownLegend']}")
        check(b["height"] > 400, f"{name}: the legend rows make the chart taller {b['height']}")
    elif name == "months.html":
        # Month axes carry no year.
        months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
        check(drawn and b["shownLabels"] == months[::3] and b["labels"] == months[::3],
              f"{name}: every third month, whole {b['shownLabels']}")
    elif name == "posts.html":
        posts = [f"/blog/2024/03/parsing-logs-with-awk-part-{i}.html" for i in range(1, 7)]
        check(drawn and b["bars"] == 6 and b["labels"] == posts, f"{name}: six bars, whole names on hover {b}")
        check(len(set(b["shownLabels"])) == 6 and all("\u2026" in s for s in b["shownLabels"]),
              f"{name}: bar labels cut and distinct {b['shownLabels']}")
    elif name == "series3.html":
        check(drawn and b["lines"] == [12, 12, 12], f"{name}: three lines of 12 {b}")
        check(b["legend"] == ["Hits", "Visits", "Page Views"], f"{name}: legend {b['legend']}")
    elif name == "empty.html":
        check(b["state"] == "message" and b["message"] == "No data to chart.", f"{name}: message {b}")
    elif name == "hostile.html":
        check(drawn and b["bars"] == 4, f"{name}: four columns {b}")
        check(b["labels"] == ["<img src=x onerror=\"window.kvsaInjected=3\">", "a & b \"q\" 's'", "caf  latin-1",
                              "</script><b>x</b>"], f"{name}: labels as text {b['labels']}")
        check(b["legend"] == ["<b>bold</b> & \"series\""] and b["caption"] == "Hits <i>&amp;</i>",
              f"{name}: legend and caption as text {b}")
    elif name == "damaged.html":
        check(b["state"] == "message" and b["message"] == "Chart data cannot be read.", f"{name}: message {b}")
    elif name == "missing.html":
        check(b["state"] == "message" and b["message"] == "Chart data not found.", f"{name}: message {b}")
    elif name == "xmlonly.html":
        # Without its script the chart is drawn only where the XML can be fetched.
        if over_http:
            check(drawn and b["bars"] == 12, f"{name}: fetched over HTTP {b}")
        else:
            check(b["state"] == "message" and b["message"] == "Chart data not found.", f"{name}: message {b}")


def rect_of(browser, selector):
    return browser.evaluate("(function () { var r = document.querySelector(%s).getBoundingClientRect();"
                            " return [r.left + r.width / 2, r.top + r.height / 2]; })()" % json.dumps(selector))


def mouse(browser, kind, x, y, buttons=0):
    browser.page("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left" if buttons or
                                              kind != "mouseMoved" else "none", "buttons": buttons, "clickCount": 1})


def check_interaction(browser, name):
    """The scroll window of a long line moves by wheel and by dragging its
    handle; the value guide shows the guide's decimals and suffix."""
    labels = "Array.prototype.map.call(document.querySelectorAll('.kvsa-label'), function (n) { return n.textContent; })"
    guide = ("(function () { var g = document.querySelector('.kvsa-guide'); return [g.getAttribute('visibility'),"
             " Array.prototype.map.call(g.querySelectorAll('tspan'), function (t) { return t.textContent; }).join('|')]; })()")
    if name == "line60.html":
        x, y = rect_of(browser, "svg.kvsa-chart-svg")
        browser.page("Input.dispatchMouseEvent", {"type": "mouseWheel", "x": x, "y": y, "deltaX": 0, "deltaY": 120})
        time.sleep(0.1)
        check(browser.evaluate(labels)[0] == "D16", f"{name}: the wheel moves the window by 3 points")
        hx, hy = rect_of(browser, ".kvsa-scroll-handle")
        mouse(browser, "mousePressed", hx, hy, 1)
        mouse(browser, "mouseMoved", hx + 50, hy, 1)
        mouse(browser, "mouseMoved", hx + 100, hy, 1)
        mouse(browser, "mouseReleased", hx + 100, hy, 0)
        time.sleep(0.1)
        # 100 px of a 500 px bar over 60 points: 12 points on, from D14 to D26.
        got = browser.evaluate(labels)
        check(got[0] == "D26" and got[-1] == "D51", f"{name}: dragging moves the window {got}")
    elif name == "series3.html":
        x, y = rect_of(browser, ".kvsa-plot")
        mouse(browser, "mouseMoved", x, y)
        time.sleep(0.1)
        shown, text = browser.evaluate(guide)
        check(shown == "visible" and re.search(r"\|Hits: [0-9,]+\.\d\d Hits\|", text) and "Page Views: " in text,
              f"{name}: the guide shows two decimals and the suffix: {shown} {text!r}")
    elif name == "column.html":
        x, y = rect_of(browser, ".kvsa-bar")
        mouse(browser, "mouseMoved", x, y + 1)
        time.sleep(0.1)
        shown, text = browser.evaluate(guide)
        check(shown == "visible" and text == "H1|3 Hits", f"{name}: the guide over a column {text!r}")


MENU_FACTS = """(function () {
  var rows = document.querySelectorAll('#menu .menu-folder');
  return Array.prototype.map.call(rows, function (r) {
    var box = r.querySelector('.menu-level');
    return {
      title: r.querySelector('.menu-title').textContent,
      open: r.getAttribute('data-open'),
      shown: box.style.display,
      docs: Array.prototype.map.call(box.querySelectorAll('.menu-doc'), function (d) {
        var a = d.querySelector('a');
        return {title: d.querySelector('.menu-title').textContent,
                href: a ? a.getAttribute('href') : null, target: a ? a.getAttribute('target') : null};
      })
    };
  });
})()"""


def check_menu(browser, base, folder, shots):
    folder_url = base
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
        index = f.read()
    frames = dict(re.findall(r'<frame name="([^"]+)" src="([^"]+)"', index))
    right = [n for n, src in frames.items() if src != "left.html"]
    check(len(frames) == 2 and frames.get("treeframe") == "left.html" and right == ["basefrm"], f"frames {frames}")
    facts, errors, outside = open_page(browser, base + "left.html", folder_url)
    check(not errors and not outside, f"left.html: errors {errors} outside {outside}")
    menu = browser.evaluate(MENU_FACTS)
    titles = [m["title"] for m in menu]
    check(titles == ["Charts", "Odd <img src=x onerror=\"window.kvsaInjected=1\"> & names", "Daily"], f"menu {titles}")
    check(all(m["open"] == "0" and m["shown"] == "none" for m in menu), "menu folders start closed")
    check(browser.evaluate("document.querySelectorAll('#menu img[src=x]').length") == 0, "menu title ran as markup")
    docs = menu[1]["docs"]
    check([d["title"] for d in docs] == ["/a&b <x>.html", "script link"], f"hostile entries {docs}")
    check(docs[1]["href"] is None, "a javascript: link was dropped")
    for m in menu:
        for d in m["docs"]:
            if d["href"]:
                check(d["target"] == "basefrm", f"menu link {d} targets the right frame")
    # Open the first folder, then the second: AutoClose shuts the first.
    browser.evaluate("document.querySelectorAll('#menu .menu-toggle')[0].click()")
    check(browser.evaluate(MENU_FACTS)[0]["shown"] == "block", "a folder opens")
    browser.evaluate("document.querySelectorAll('#menu .menu-toggle')[1].click()")
    after = browser.evaluate(MENU_FACTS)
    check(after[0]["shown"] == "none" and after[1]["shown"] == "block", "opening a folder closes the other")
    browser.evaluate("document.querySelectorAll('#menu .menu-toggle')[1].click()")
    check(browser.evaluate(MENU_FACTS)[1]["shown"] == "none", "a folder closes")
    check(browser.evaluate("window.kvsaInjected === undefined"), "menu ran injected script")
    facts, errors, outside = open_page(browser, base + "index.html", folder_url)
    check(not errors and not outside, f"{base}index.html: errors {errors} outside {outside}")
    if shots:
        # Frames of a page served over HTTP share its origin: open a folder of
        # the left frame and show the whole frame set.
        time.sleep(0.3)
        browser.evaluate("(function () { var d = document.querySelector('frame[name=treeframe]').contentDocument;"
                         " d.querySelectorAll('#menu .menu-toggle')[1].click(); })()")
        time.sleep(0.2)
        screenshot(browser, os.path.join(shots, "index.png"))


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    fixtures, shots = sys.argv[1], sys.argv[2]
    exe = find_chromium()
    if not exe:
        print("skipped: no chromium (set KVSA_CHROMIUM or install chromium)")
        return SKIP
    started = time.time()
    work = tempfile.mkdtemp(prefix="kvsa-charts-")
    try:
        folder = os.path.join(work, "report")
        os.mkdir(folder)
        subprocess.run([fixtures, folder], check=True, stdout=subprocess.DEVNULL)
        check_references(folder)
        os.makedirs(shots, exist_ok=True)

        handler = functools.partial(QuietHandler, directory=folder)
        server = QuietServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        http_base = f"http://127.0.0.1:{server.server_address[1]}/"
        file_base = "file://" + folder + "/"

        browser = Browser(exe, os.path.join(work, "profile"))
        try:
            pages = sorted(n for n in os.listdir(folder) if n.endswith(".html") and n not in ("index.html", "left.html"))
            for base, over_http in ((file_base, False), (http_base, True)):
                for name in pages:
                    facts, errors, outside = open_page(browser, base + name, base)
                    check(not errors, f"{base}{name}: uncaught errors {errors}")
                    check(not outside, f"{base}{name}: requests outside the folder {outside}")
                    check_charts(name, facts, over_http)
                    if not over_http:
                        screenshot(browser, os.path.join(shots, name.replace(".html", ".png")))
                        check_interaction(browser, name)
                check_menu(browser, base, folder, shots if over_http else None)
        finally:
            browser.close()
            server.shutdown()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(failures)} failures, {time.time() - started:.1f} s; screenshots in {shots}")
    return 1 if failures else 0


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class QuietServer(http.server.ThreadingHTTPServer):
    """The test's python3 -m http.server; a browser that drops a connection
    early is no error."""

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


if __name__ == "__main__":
    sys.exit(main())
