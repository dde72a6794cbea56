#!/usr/bin/env python3
"""The real log sets analysed by the built kvsa with daily and monthly sets.

    real_sets_report_test.py <build folder> <folder of the real sets>

For the honeynet set (binary worm requests, Latin-1 and broken UTF-8 in
paths) and the IIS set (509 days): every file of every report set must be
valid UTF-8 (iconv -f UTF-8) and no page, chart or script may hold a "nan"
or "inf" number. A sample of sets (the whole range, the largest day and the
largest month) is opened in headless Chromium: no uncaught script error and
no console error, no request leaves the report folder, every URL a page or
menu.js names exists and every chart box ends drawn or with its message.
Shares above 100% are counted and listed by page and column (not a failure:
visits carried past midnight give some, see the README).

Exit 77 (skipped) when the real sets are absent; without chromium the
browser part is skipped with a line and the rest still runs.
"""
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report_in_browser_test as rb  # noqa: E402  (folder checks; it brings the DevTools driver)

cp = rb.cp

SETS = (
    ("honeynet", "apache-combined-honeynet-2004", "access_log*"),
    ("iis", "iis-w3c-waikolai-2009-2011", "u_ex*.log"),
)

# A number printed from a NaN or an infinity, as C's printf and JavaScript
# write them, where a page, a chart or a script puts a number.
NAN_INF = re.compile(r"(?i)(?:^|[>\s;(\[,])[-+]?(?:nan|inf(?:inity)?)(?=$|[<\s&%)\],])")
SHARE = re.compile(r"^(\d[\d,]*(?:\.\d+)?)%$")
# A share of 100% or more somewhere in the page: only such pages are parsed.
WIDE_SHARE = re.compile(r"\d{3}(?:\.\d+)?%")
TABLE = re.compile(r"<table\b.*?</table>", re.S | re.I)
ROW = re.compile(r"<tr\b[^>]*>(.*?)</tr>", re.S | re.I)
CELL = re.compile(r"<td\b[^>]*>(.*?)</td>", re.S | re.I)
TAG = re.compile(r"<[^>]*>")
BINARY = (".gif", ".png", ".jpg", ".ico")


def cell_text(html):
    return re.sub(r"\s+", " ", TAG.sub("", html).replace("&nbsp;", " ")).strip()


def analyse(bin_dir, logs, work):
    """Runs kvsa over the logs into work/report; the report folder."""
    report = os.path.join(work, "report")
    cmd = [os.path.join(bin_dir, "kvsa"), "-q", "-f", logs, "--databasepath=" + os.path.join(work, "db"),
           "--output=" + report, "--dailyreport", "--monthlyreport"]
    run = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    cp.check(run.returncode == 0, f"{logs}: kvsa exit {run.returncode}: {run.stderr[-2000:]!r}")
    cp.check(os.path.isfile(os.path.join(report, "index.html")), f"{logs}: no index page")
    return report


def text_files(root):
    out = []
    for dirpath, _dirs, files in os.walk(root):
        out.extend(os.path.join(dirpath, n) for n in files if not n.lower().endswith(BINARY))
    return sorted(out)


def check_utf8(files):
    """iconv over the files, many at a time; a batch that fails is retried
    file by file to name the culprits (without iconv, Python's decoder). The
    number of files that fail."""
    bad = 0
    if not shutil.which("iconv"):
        # Python's strict decoder refuses the same bytes.
        for f in files:
            try:
                with open(f, "rb") as fh:
                    fh.read().decode("utf-8")
            except UnicodeDecodeError as e:
                bad += 1
                if bad <= 20:
                    cp.check(False, f"{f}: not UTF-8: {e}")
        cp.check(bad == 0, f"{bad} files are not UTF-8")
        return bad
    for i in range(0, len(files), 400):
        batch = files[i:i + 400]
        ok = subprocess.run(["iconv", "-f", "UTF-8", "-t", "UTF-8"] + batch, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL).returncode == 0
        if ok:
            continue
        for f in batch:
            run = subprocess.run(["iconv", "-f", "UTF-8", "-t", "UTF-8", f], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE)
            if run.returncode != 0:
                bad += 1
                if bad <= 20:
                    cp.check(False, f"{f}: not UTF-8: {run.stderr.decode(errors='replace').strip()}")
    cp.check(bad == 0, f"{bad} files are not UTF-8")
    return bad


def scan_numbers(set_name, root, files, shares):
    """No nan/inf anywhere; shares above 100% in the tables added to shares
    as (set, page, column) -> [count, count per set kind, first example]."""
    for f in files:
        with open(f, "rb") as fh:
            text = fh.read().decode("utf-8", "replace")
        m = NAN_INF.search(text)
        cp.check(m is None, f"{f}: holds {m.group(0)!r}" if m else "")
        if not f.endswith(".html") or not WIDE_SHARE.search(text):
            continue
        rel = os.path.relpath(f, root)
        page = os.path.basename(f)
        where = "daily" if rel.startswith("daily" + os.sep) else "month" if rel.startswith("month" + os.sep) \
            else "whole range"
        for table in TABLE.findall(text):
            heads = []
            for r, row in enumerate(ROW.findall(table)):
                cells = [cell_text(c) for c in CELL.findall(row)]
                if r == 0:
                    heads = cells
                    continue
                for k, c in enumerate(cells):
                    s = SHARE.match(c)
                    if s and float(s.group(1).replace(",", "")) > 100.0:
                        key = (set_name, page, heads[k] if k < len(heads) else f"column {k}")
                        entry = shares.setdefault(key, [0, collections.Counter(), ""])
                        entry[0] += 1
                        entry[1][where] += 1
                        if not entry[2]:
                            label = next((x for x in cells[:k] if x and not x.isdigit()), cells[0] if cells else "")
                            entry[2] = f"{rel}: {label[:60]} {c}"


def sample_folders(root):
    """The whole-range set, the daily set and the monthly set with the most
    pages (ties by name)."""
    def largest(kind):
        base = os.path.join(root, kind)
        if not os.path.isdir(base):
            return []
        best = max(sorted(os.listdir(base)),
                   key=lambda d: sum(n.endswith(".html") for n in os.listdir(os.path.join(base, d))))
        return [os.path.join(base, best)]
    return [root] + largest("daily") + largest("month")


def browse(browser, root, folders):
    pages = 0
    for folder in folders:
        rb.check_folder_references(folder)
        base = "file://" + folder + "/"
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".html"):
                continue
            pages += 1
            facts, errors, outside = cp.open_page(browser, base + name, "file://" + root + "/")
            cp.check(not errors, f"{folder}/{name}: uncaught or console errors {errors}")
            cp.check(not outside, f"{folder}/{name}: requests outside the folder {outside}")
            cp.check(facts["injected"] is None and facts["strayMarkup"] == 0, f"{folder}/{name}: log text ran as markup")
            for box in facts["boxes"]:
                cp.check(box["state"] in ("drawn", "message"), f"{folder}/{name}: chart {box['state']}")
    return pages


def browse_set(exe, name, root, set_work):
    t0 = time.time()
    try:
        browser = cp.Browser(exe, os.path.join(set_work, "profile"))
        try:
            pages = browse(browser, root, sample_folders(root))
        finally:
            browser.close()
    except Exception as e:  # a broken browser run is a failure, not a hang
        cp.check(False, f"{name}: browser run failed: {e!r}")
        return
    print(f"{name}: {pages} pages opened in Chromium ({time.time() - t0:.1f} s)", flush=True)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    build, real = (os.path.abspath(a) for a in sys.argv[1:])
    present = [(n, os.path.join(real, d), g) for n, d, g in SETS if os.path.isdir(os.path.join(real, d))]
    if not present:
        print(f"skipped: no real log sets in {real}")
        return cp.SKIP
    exe = cp.find_chromium()
    if not exe:
        print("chromium not found (KVSA_CHROMIUM, chromium, chromium-browser): browser part skipped")
    # The IIS set's daily sets are some 100,000 files: made and removed far
    # faster in memory when the machine has a tmpfs with room for them.
    shm = "/dev/shm"
    in_memory = os.path.isdir(shm) and os.access(shm, os.W_OK) and shutil.disk_usage(shm).free > 4 << 30
    work = tempfile.mkdtemp(prefix="kvsa-real-sets-", dir=shm if in_memory else None)
    shares = {}
    try:
        bin_dir = os.path.join(work, "bin")
        os.mkdir(bin_dir)
        shutil.copy2(os.path.join(build, "kvsa"), bin_dir)
        for d in ("language", "Template"):
            shutil.copytree(os.path.join(build, d), os.path.join(bin_dir, d))
        if os.path.isfile(os.path.join(build, "raruvo.ex")):
            shutil.copy2(os.path.join(build, "raruvo.ex"), bin_dir)
        browsing = []
        for name, folder, glob in present:
            set_work = os.path.join(work, name)
            os.mkdir(set_work)
            t0 = time.time()
            root = analyse(bin_dir, os.path.join(folder, glob), set_work)
            t1 = time.time()
            files = text_files(root)
            cp.check(len(files) > 0, f"{name}: no report files")
            bad = check_utf8(files)
            t2 = time.time()
            scan_numbers(name, root, files, shares)
            t3 = time.time()
            print(f"{name}: {len(files)} files checked ({bad} not UTF-8; kvsa {t1 - t0:.1f} s, UTF-8 {t2 - t1:.1f} s,"
                  f" scan {t3 - t2:.1f} s)", flush=True)
            if exe and os.path.isfile(os.path.join(root, "index.html")):
                # The browser waits on pages, the next set's checks on the
                # processor: the two go side by side.
                t = threading.Thread(target=browse_set, args=(exe, name, root, set_work))
                t.start()
                browsing.append(t)
        for t in browsing:
            t.join()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    total = sum(v[0] for v in shares.values())
    print(f"shares above 100%: {total} cells")
    for (set_name, page, head), (count, where, example) in sorted(shares.items(), key=lambda kv: (kv[0][0], -kv[1][0])):
        kinds = ", ".join(f"{w} {n}" for w, n in sorted(where.items()))
        print(f"  {set_name:8s} {count:6d}  {page} / {head} ({kinds}); e.g. {example}")
    print(f"{len(cp.failures)} failures")
    return 1 if cp.failures else 0


if __name__ == "__main__":
    sys.exit(main())
