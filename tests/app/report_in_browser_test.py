#!/usr/bin/env python3
"""A report folder written by the built kvsa, opened in headless Chromium.

    report_in_browser_test.py <report folder> [--hostile]

Every page of every set is opened from file://: no uncaught script error and
no console error, no request leaves the report folder, every URL a page or
menu.js names exists, each chart box ends drawn (SVG) or with its message,
and the left menu is drawn from menu.js with its names shown as text (an
"&" or "<" displays literally). With --hostile the log held markup: the
marker the crafted lines set must stay unset on every page, and no file may
hold raw markup from the log.

Exit 77 (skipped) when no chromium is found (KVSA_CHROMIUM, chromium,
chromium-browser).
"""
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "report"))
import chart_player_test as cp  # noqa: E402  (the DevTools driver and checks)

# Markup the hostile log carries; none of it may reach a file unescaped.
RAW_FROM_LOG = ("<svg onload", "<script>window.kvsaInjected", "onerror=\"window", "onerror=window",
                "<img src=x")

MENU_TITLES = """(function () {
  return Array.prototype.map.call(document.querySelectorAll('#menu .menu-title'),
                                  function (t) { return t.textContent; });
})()"""


def report_folders(root):
    """The root set and every period set below it (folders holding index.html)."""
    out = []
    for dirpath, _dirs, files in os.walk(root):
        if "index.html" in files:
            out.append(dirpath)
    return sorted(out)


def check_folder_references(folder):
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".html"):
            continue
        collector = cp.UrlCollector()
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
            collector.feed(f.read())
        for url in collector.urls:
            target = cp.local_part(url)
            # Site-relative links point at the analysed site, not the report.
            if not target or target.startswith(("#", "/")) or re.match(r"(?i)[a-z][a-z0-9+.-]*:", target):
                continue
            cp.check(os.path.isfile(os.path.normpath(os.path.join(folder, target))),
                     f"{folder}/{name} refers to missing {target}")
    menu_path = os.path.join(folder, "menu.js")
    if os.path.isfile(menu_path):
        with open(menu_path, encoding="utf-8") as f:
            menu = f.read()
        for link in re.findall(r'g(?:Fld|Lnk)\((?:"R", )?"[^"]*",\s*"([^"]*)"\)', menu):
            target = cp.local_part(link)
            if target and not target.startswith("javascript:"):
                cp.check(os.path.isfile(os.path.normpath(os.path.join(folder, target))),
                         f"{folder}/menu.js refers to missing {target}")


def check_raw_markup(root):
    for dirpath, _dirs, files in os.walk(root):
        for name in files:
            with open(os.path.join(dirpath, name), "rb") as f:
                text = f.read().decode("utf-8", "replace")
            for bad in RAW_FROM_LOG:
                cp.check(bad not in text, f"{dirpath}/{name} holds raw {bad}")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    hostile = "--hostile" in sys.argv
    if len(args) != 1:
        print(__doc__)
        return 2
    root = os.path.abspath(args[0])
    exe = cp.find_chromium()
    if not exe:
        print("skipped: no chromium (set KVSA_CHROMIUM or install chromium)")
        return cp.SKIP
    if hostile:
        check_raw_markup(root)
    work = tempfile.mkdtemp(prefix="kvsa-report-")
    drawn = 0
    pages = 0
    try:
        browser = cp.Browser(exe, os.path.join(work, "profile"))
        try:
            for folder in report_folders(root):
                check_folder_references(folder)
                base = "file://" + folder + "/"
                for name in sorted(os.listdir(folder)):
                    if not name.endswith(".html"):
                        continue
                    pages += 1
                    facts, errors, outside = cp.open_page(browser, base + name, "file://" + root + "/")
                    cp.check(not errors, f"{folder}/{name}: uncaught errors {errors}")
                    cp.check(not outside, f"{folder}/{name}: requests outside the folder {outside}")
                    cp.check(facts["injected"] is None and facts["strayMarkup"] == 0,
                             f"{folder}/{name}: log text ran as markup")
                    for box in facts["boxes"]:
                        cp.check(box["state"] in ("drawn", "message"), f"{folder}/{name}: chart {box['state']}")
                        drawn += box["state"] == "drawn" and box["type"] is not None
                    if name == "left.html" and os.path.isfile(os.path.join(folder, "menu.js")):
                        titles = browser.evaluate(MENU_TITLES)
                        cp.check(len(titles) > 0, f"{folder}/left.html: no menu drawn from menu.js")
                        for t in titles:
                            cp.check("&amp;" not in t and "&lt;" not in t and "\\x" not in t,
                                     f"{folder}/left.html: menu title shows escapes: {t!r}")
                        if folder == root and not hostile:
                            cp.check("Visitor & Demographics" in titles, f"menu titles {titles}")
        finally:
            browser.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    cp.check(pages > 0, "no page opened")
    cp.check(drawn > 0, "no chart drawn as SVG")
    print(f"{pages} pages, {drawn} charts drawn, {len(cp.failures)} failures")
    return 1 if cp.failures else 0


if __name__ == "__main__":
    sys.exit(main())
