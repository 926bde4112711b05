#!/usr/bin/env bash
# outputs.sh ATSHOST DIR: a run's outputs never destroy anything. Each refused output leaves every
# file as it was, and an interrupted run (SIGINT, then SIGTERM) exits 130 with the old trace and
# page whole and no scratch or partial file left.
set -u
atshost="$1"
dir="$2"
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir" || exit 1
printf 'load\nvehicle 8\nstart service\nframe 0 0\nexpect brake=8\n' >drive.scenario
echo "old trace" >old.csv
echo "old page" >old.html
mkfifo fifo
ln -s old.csv link.csv
ln drive.scenario hard.csv
snapshot() { ls -l --time-style=+ . | sed 1d; cat drive.scenario old.csv old.html; }
before=$(snapshot)
fail=0
refuse() {
    local expected="$1"
    shift
    local output status
    output=$("$atshost" run drive.scenario "$@" 2>&1)
    status=$?
    if [ "$status" != 2 ] || ! grep -qF -- "$expected" <<<"$output"; then
        printf 'run %s: exit %s, expected 2 and "%s"; output:\n%s\n' "$*" "$status" "$expected" "$output"
        fail=1
    fi
    if [ "$(snapshot)" != "$before" ]; then
        printf 'run %s changed the folder\n' "$*"
        fail=1
    fi
}
refuse "the trace would replace drive.scenario" --trace drive.scenario
refuse "the trace would replace drive.scenario" --trace hard.csv
refuse "the trace would replace drive.scenario" --trace ./drive.scenario
refuse "the JSON report and the trace (old.csv) would be the same file" --trace old.csv --chart ./old.csv.svg --json ./old.csv
refuse "is not a regular file" --trace fifo
refuse "is a symbolic link" --json link.csv
refuse "cannot write: the folder missing does not exist" --trace old.csv --chart missing/c.svg
refuse "cannot write: the folder missing does not exist" --junit missing/j.xml

# A run long enough to interrupt, into an existing trace and page.
printf 'load\nvehicle 8\nstart service\nframes 0 2000000000 16 0 100\n' >long.scenario
for signal in INT TERM; do
    "$atshost" run long.scenario --no-limit --trace old.csv --chart c.svg --html old.html >/dev/null 2>&1 &
    pid=$!
    sleep 1
    kill -s "$signal" "$pid"
    wait "$pid"
    status=$?
    if [ "$status" != 130 ]; then
        echo "SIG$signal: exit $status, expected 130"
        fail=1
    fi
    if [ "$(cat old.csv)" != "old trace" ] || [ "$(cat old.html)" != "old page" ] ||
        ls | grep -qE 'scratch|partial|c\.svg'; then
        echo "SIG$signal: the folder after the interrupted run:"
        ls -l
        fail=1
    fi
done
exit "$fail"
