#!/usr/bin/env bash
# long_path.sh DIR WINE ATSHOST_EXE PLUGIN.dll SCENARIO: a plug-in named by a relative path whose
# full path is longer than a thousand characters (beyond any fixed buffer of MAX_PATH and a few
# times more) is loaded and named by its full path, by run and by validate.
set -u
dir="$1" wine="$2" exe="$3" dll="$4" scenario="$5"
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir" || exit 1
folder=.
for i in $(seq 1 12); do
    folder="$folder/a-folder-with-a-long-name-the-$i-of-twelve-that-make-a-path-of-over-a-thousand-characters"
done
mkdir -p "$folder"
cp "$dll" "$folder/plugin.dll"
full='[A-Z]:\\.*\\a-folder-with-a-long-name-the-12-of-twelve-that-make-a-path-of-over-a-thousand-characters\\plugin.dll'
fail=0
"$wine" "$exe" run "$scenario" --plugin "$folder/plugin.dll" </dev/null >output.txt 2>&1
status=$?
output=$(tr -d '\r' <output.txt)
if [ "$status" != 0 ] || ! grep -q "^plug-in: $full\$" <<<"$output"; then
    printf 'run: exit %s, expected 0 and the DLL named by its full path; output:\n%s\n' "$status" \
        "$output"
    fail=1
fi
"$wine" "$exe" validate "$folder/plugin.dll" </dev/null >output.txt 2>&1
output=$(tr -d '\r' <output.txt)
if ! grep -q "^Validating $full" <<<"$output"; then
    printf 'validate: expected the DLL named by its full path; output:\n%s\n' "$output"
    fail=1
fi
exit "$fail"
