#!/usr/bin/env bash
# check_layers.sh [ROOT]: the plug-in's folders include only downwards. Bottom to top: abi/
# (the host's records and the exports' declarations), state/, cab/, supervision/, plugin/. A file
# may include its own folder and those below it, and nothing outside the five: the plug-in
# depends on nothing else. Prints every include that breaks this, with its file and line.
#
# Exit status: 0 every arrow points down, 1 some include points up or outside.
set -uo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
layers=(abi state cab supervision plugin)

rank() {  # FOLDER: its place from the bottom, or nothing for a folder outside the plug-in
    local i
    for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && echo "$i" && return; done
}

bad=0
for folder in "${layers[@]}"; do
    [ -d "$root/$folder" ] || continue
    own=$(rank "$folder")
    while IFS=: read -r file line text; do
        target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/' <<<"$text")
        top=${target%%/*}
        [ "$top" = "$target" ] && top=$folder  # a name without a folder is beside the file
        to=$(rank "$top")
        if [ -z "$to" ]; then
            echo "${file#"$root"/}:$line: includes \"$target\", outside the plug-in's folders"
            bad=1
        elif [ "$to" -gt "$own" ]; then
            echo "${file#"$root"/}:$line: includes \"$target\": $folder/ is below $top/"
            bad=1
        fi
    done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' -r "$root/$folder" \
        --include='*.h' --include='*.cpp' --include='*.rc')
done
[ "$bad" = 0 ] && echo "every include of ${layers[*]} points down"
exit "$bad"
