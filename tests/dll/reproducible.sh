#!/usr/bin/env bash
# reproducible.sh SOURCE_DIR DLL [PRESET [TARGET]]: copies the sources into two temporary folders
# of different names and depths, builds only the DLL's target (default Halvern_ats) in each with
# PRESET (default windows), and passes when both builds and SOURCE_DIR/DLL are the same bytes and
# none of them holds a folder it was built in. DLL is relative to SOURCE_DIR, such as
# dist/Halvern_ats.dll.
set -euo pipefail
source_dir="$1"
relative="$2"
dll="$source_dir/$relative"
preset="${3:-windows}"
target="${4:-Halvern_ats}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

copies=("$work/a" "$work/another/folder/much-longer-name")
for copy in "${copies[@]}"; do
    mkdir -p "$copy"
    tar -C "$source_dir" --exclude=./build --exclude=./dist --exclude=./.git \
        --exclude=./fuzz-corpus --exclude=node_modules -cf - . |
        tar -C "$copy" -xf -
done
build() {
    cmake --preset "$preset" -S "$1" >"$1.log" 2>&1 &&
        cmake --build "$1/build/$preset" --target "$target" >>"$1.log" 2>&1 ||
        { echo "FAIL the build in $1 failed:"; cat "$1.log"; return 1; }
}
build "${copies[0]}" & first=$!
build "${copies[1]}" & second=$!
wait "$first" && wait "$second"

status=0
for copy in "${copies[@]}"; do
    file="$copy/$relative"
    [ -f "$file" ] || { echo "FAIL the build in $copy made no $relative"; exit 1; }
    if ! cmp -s "$file" "$dll"; then
        echo "FAIL $file differs from $dll:"
        cmp -l "$file" "$dll" | head -n 10
        status=1
    fi
    for folder in "${copies[@]}" "$source_dir"; do
        if grep -qF "$folder" "$file"; then
            echo "FAIL $file holds the path $folder"
            status=1
        fi
    done
done
[ "$status" -eq 0 ] && echo "PASS the same $(stat -c %s "$dll") bytes from three folders: $(sha256sum "$dll" | cut -d ' ' -f 1)"
exit "$status"
