#!/usr/bin/env bash
# A unit's FTP server: login lqm/lqm, store in the unit's own folder with the exact bytes (TYPE A
# included), refuse any other password, and log the command lines. Runs inside the lab.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }

sample=$(mktemp)
printf 'line one\nline two\r\nbinary \000\377 end' > "$sample"

curl -sS --ftp-port - -T "$sample" ftp://lqm:lqm@10.77.0.11/PAGE.HTM || fail "store on 10.77.0.11"
cmp "$sample" "$LAB_DIR/ftp/10.77.0.11/PAGE.HTM" || fail "stored bytes differ"
[[ ! -e "$LAB_DIR/ftp/10.77.0.10/PAGE.HTM" ]] || fail "file landed in another unit's folder"

# TYPE A on the wire (--use-ascii), the bytes still stored as they came: a unit keeps what it
# receives. curl itself turns every LF into CRLF under --use-ascii, so that is what arrives.
curl -sS --ftp-port - --use-ascii -T "$sample" ftp://lqm:lqm@10.77.0.10/ASCII.TXT || fail "ASCII store"
grep -q '^10.77.0.10 TYPE A$' "$LAB_DIR/ftp-commands.log" || fail "TYPE A not logged"
perl -pe 's/\n/\r\n/g' "$sample" | cmp - "$LAB_DIR/ftp/10.77.0.10/ASCII.TXT" || fail "server converted line ends"

if curl -sS -u lqm:wrong ftp://10.77.0.10/ 2>/dev/null; then fail "wrong password accepted"; fi

grep -q '^10.77.0.11 USER lqm$' "$LAB_DIR/ftp-commands.log" || fail "USER not logged"
grep -q '^10.77.0.11 PASS lqm$' "$LAB_DIR/ftp-commands.log" || fail "PASS not logged"
grep -q '^10.77.0.11 STOR PAGE.HTM$' "$LAB_DIR/ftp-commands.log" || fail "STOR not logged"
echo "ftp server: ok"
