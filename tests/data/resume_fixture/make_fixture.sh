#!/bin/sh
# Writes the stored database of this folder (db/) with a given kvsa program
# folder (the binary with language/ and Template/ beside it, and its
# kvsa-genlog): first.log is analysed once, as the log
# /tmp/kvsa-resume-fixture-origin/access.log, which is removed afterwards,
# so a test that resumes the copied database under another path finds the
# stored read state by the file's head. more.log holds the lines the tests
# append. Usage: make_fixture.sh <program folder>
set -eu
prog=$1
here=$(cd "$(dirname "$0")" && pwd)
origin=/tmp/kvsa-resume-fixture-origin
rm -rf "$origin" "$here/db"
mkdir -p "$origin/prog"
cp -r "$prog/kvsa" "$prog/language" "$prog/Template" "$origin/prog/"
"$prog/kvsa-genlog" --days 3 --visitors 40 300 "$here/first.log" 7 >/dev/null
# Two visits left open by first.log's last lines go on after midnight, then
# a day of its own.
{
  echo '47.101.75.84 - - [04/Mar/2024:00:05:00 +0000] "GET /index.html HTTP/1.1" 200 5120 "-" "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:123.0) Gecko/20100101 Firefox/123.0"'
  echo '115.138.113.30 - - [04/Mar/2024:00:10:00 +0000] "GET /about.html HTTP/1.1" 200 2048 "-" "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:123.0) Gecko/20100101 Firefox/123.0"'
  "$prog/kvsa-genlog" --start 2024-03-04 --days 1 --visitors 40 100 "$origin/next.log" 8 >/dev/null
  grep -v '^[^[]*\[04/Mar/2024:00:0' "$origin/next.log"
} > "$here/more.log"
cp "$here/first.log" "$origin/access.log"
"$origin/prog/kvsa" -f "$origin/access.log" -d "$origin/db" -o "$origin/out" >/dev/null 2>&1
cp -r "$origin/db" "$here/db"
rm -rf "$origin"
