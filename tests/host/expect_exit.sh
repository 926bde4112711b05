#!/usr/bin/env bash
# expect_exit.sh STATUS PATTERN COMMAND...: runs COMMAND and passes when it exits with STATUS and
# its output (standard output and error together) contains PATTERN (an extended regex).
status="$1"
pattern="$2"
shift 2
output=$("$@" 2>&1)
got=$?
output=${output//$'\r'/}  # Windows programs end their lines with CR LF
if [ "$got" != "$status" ]; then
    printf 'exit status %s, expected %s; output:\n%s\n' "$got" "$status" "$output"
    exit 1
fi
if ! grep -qE -- "$pattern" <<<"$output"; then
    printf 'output lacks /%s/:\n%s\n' "$pattern" "$output"
    exit 1
fi
