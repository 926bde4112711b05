#!/usr/bin/env bash
# non_ascii.sh DIR WINE ATSHOST_EXE PLUGIN.dll SCENARIO FAULTY.dll FAULTS_SCENARIO: atshost.exe plays
# a scenario and a plug-in DLL that lie in a folder whose name is outside any Windows code page (é
# and 日本語), through its supervised child, and writes its outputs there: the trace is the one the
# same run writes in a plain folder, the summary names the DLL by its own name, a folder of
# scenarios is found, and a fault names the faulty DLL by its own name. atshost.exe validate checks
# the DLL there, writes its report there, and refuses a report named like the DLL itself.
set -u
dir="$1" wine="$2" exe="$3" dll="$4" scenario="$5" faulty="$6" faults="$7"
rm -rf "$dir"
odd="$dir/é 日本語"
plain="$dir/plain"
mkdir -p "$odd" "$plain"
cp "$dll" "$odd/プラグイン.dll"
cp "$scenario" "$odd/走行.scenario"
# The files it includes go along, read from that folder too.
sed -n 's/^include //p' "$scenario" | while IFS= read -r included; do
    cp "$(dirname "$scenario")/$included" "$odd/"
done
echo "old trace" >"$odd/古い.csv"
fail=0
"$wine" "$exe" run "$odd/走行.scenario" --plugin "$odd/プラグイン.dll" --trace "$odd/古い.csv" \
    --chart "$odd/図.svg" --html "$odd/頁.html" --junit "$odd/結果.xml" </dev/null >"$dir/output.txt" 2>&1
status=$?
output=$(tr -d '\r' <"$dir/output.txt")
if [ "$status" != 0 ] || ! grep -q '^plug-in: .*\\é 日本語\\プラグイン.dll$' <<<"$output"; then
    printf 'exit %s, expected 0 and the DLL named; output:\n%s\n' "$status" "$output"
    fail=1
fi
"$wine" "$exe" run "$scenario" --plugin "$dll" --trace "$plain/trace.csv" </dev/null >/dev/null 2>&1
if ! cmp -s "$odd/古い.csv" "$plain/trace.csv"; then
    echo "the trace written into the folder differs from the one written into a plain folder"
    fail=1
fi
for f in 図.svg 頁.html 結果.xml; do
    [ -s "$odd/$f" ] || { echo "$f was not written"; fail=1; }
done
if ls "$odd" | grep -qE 'partial|scratch'; then
    echo "left behind: $(ls "$odd")"
    fail=1
fi
output=$("$wine" "$exe" run "$odd" --plugin "$odd/プラグイン.dll" </dev/null 2>&1)
if ! grep -q "é 日本語/走行.scenario: .* frames" <<<"$output"; then
    printf 'the folder run did not play 走行.scenario; output:\n%s\n' "$output"
    fail=1
fi
output=$("$wine" "$exe" validate "$odd/プラグイン.dll" --json "$odd/報告.json" </dev/null 2>&1)
status=$?
if [ "$status" != 0 ] || ! grep -q '^Validating .*\\é 日本語\\プラグイン.dll' <<<"$output" ||
    ! grep -q '"status": "PASS"' "$odd/報告.json"; then
    printf 'validate: exit %s, expected 0, the DLL named and its report; output:\n%s\n' "$status" "$output"
    fail=1
fi
output=$("$wine" "$exe" validate "$odd/プラグイン.dll" --json "$odd/プラグイン.dll" </dev/null 2>&1)
status=$?
if [ "$status" != 2 ] || ! grep -q 'is the plug-in itself' <<<"$output" ||
    ! cmp -s "$dll" "$odd/プラグイン.dll"; then
    printf 'validate with its report named like the DLL: exit %s, expected 2 and the DLL intact; output:\n%s\n' \
        "$status" "$output"
    fail=1
fi
cp "$faulty" "$odd/故障.dll"
output=$("$wine" "$exe" run "$faults" --plugin "$odd/故障.dll" </dev/null 2>&1)
status=$?
if [ "$status" != 3 ] || ! grep -q "faulted: .*(故障.dll+0x" <<<"$output"; then
    printf 'the faulty DLL: exit %s, expected 3 and its name; output:\n%s\n' "$status" "$output"
    fail=1
fi
exit "$fail"
