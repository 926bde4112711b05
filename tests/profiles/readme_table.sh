#!/usr/bin/env bash
# readme_table.sh README TABLE_OF_HOSTS: the README's table of hosts, between its two marker
# lines, is what the profile table makes of itself (TABLE_OF_HOSTS prints it), line for line.
set -euo pipefail
readme="$1" table="$2"
begin='<!-- table of hosts: made from host/hosts/HostProfile.cpp, see tests/profiles/readme_table.sh -->'
end='<!-- end of the table of hosts -->'
if ! grep -qxF -- "$begin" "$readme" || ! grep -qxF -- "$end" "$readme"; then
    echo "$readme: no table of hosts between the lines '$begin' and '$end'"
    exit 1
fi
shown=$(awk -v b="$begin" -v e="$end" '$0 == e {inside = 0} inside {print} $0 == b {inside = 1}' "$readme")
made=$("$table")
if [ "$shown" != "$made" ]; then
    echo "$readme: the table of hosts differs from the profile table's; replace it with the output of"
    echo "  $table"
    diff <(printf '%s\n' "$shown") <(printf '%s\n' "$made") || true
    exit 1
fi
echo "the README's table of hosts is the profile table's"
