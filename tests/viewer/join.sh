#!/usr/bin/env bash
# The joining of the trace page's modules (cmake/EmbedViewer.cmake): modules that keep to its rules
# are joined, each bound to what it exports; each rule broken stops the build with the module's
# file and line and what is wrong.
#   join.sh CMAKE SOURCE_DIR OUT_DIR
set -uo pipefail
cmake=$1 join=$2/cmake/EmbedViewer.cmake out=$3
rm -rf "$out" && mkdir -p "$out" || exit 1
printf '' >"$out/style.css"
failed=0

# join NAME MODULES: joins MODULES (comma-separated, in $out/NAME/) into $out/NAME.cpp.
join() {
    "$cmake" -DDIR="$out/$1" -DMODULES="$2" -DSTYLE="$out/style.css" -DOUTPUT="$out/$1.cpp" \
        -P "$join" >"$out/$1.log" 2>&1
}
# module CASE FILE TEXT: writes a module of a case.
module() {
    mkdir -p "$out/$1" && printf '%b' "$3" >"$out/$1/$2"
}
check() {
    if [ "$1" = 0 ]; then echo "PASS  $2"; else echo "FAIL  $2"; failed=1; fi
}

a='// Exports two names.\nexport const ONE = 1;\nexport function twice(v) {\n  return 2 * v;\n}\n'
module good a.mjs "$a"
module good b.mjs 'import {\n  ONE, twice }\n  from "./a.mjs";\n// Uses them.\nconsole.log(twice(ONE));\n'
join good a.mjs,b.mjs
grep -q '^const { ONE, twice } = (() => {$' "$out/good.cpp" &&
    grep -q '^console.log(twice(ONE));$' "$out/good.cpp" &&
    ! grep -q -E '^(import|export)|from "|Exports two|Uses them|^ ' "$out/good.cpp"
check $? "modules are joined, each bound to its exports, with no imports, exports or comments"

# refused CASE MODULES MESSAGE: the join fails, naming the module's file and line.
refused() {
    if join "$1" "$2"; then
        check 1 "$1: joined, though it breaks a rule"
    else
        grep -q -- "$3" "$out/$1.log"
        check $? "$1: refused with '$3'"
    fi
}
module later a.mjs "$a"
module later b.mjs '\nimport { ONE } from "./a.mjs";\n'
refused later b.mjs,a.mjs "later/b.mjs:2: imports from ./a.mjs, which is not a module listed before it"
module missing a.mjs "$a"
module missing b.mjs 'import { ONE, three } from "./a.mjs";\n'
refused missing a.mjs,b.mjs "missing/b.mjs:1: imports three from ./a.mjs, which does not export it"
module renamed a.mjs "$a"
module renamed b.mjs 'const x = 1;\nimport { ONE as one } from "./a.mjs";\n'
refused renamed a.mjs,b.mjs "renamed/b.mjs:2: imports 'ONE as one' from ./a.mjs"
module twice a.mjs "$a"
module twice b.mjs '// Again.\nexport const ONE = 1;\n'
refused twice a.mjs,b.mjs "twice/b.mjs:2: exports ONE, as a.mjs does"
module default a.mjs "$a"
module default b.mjs 'import * as all from "./a.mjs";\n'
refused default a.mjs,b.mjs "default/b.mjs:1: 'import \\* as all from \"./a.mjs\"' is not an import"
exit "$failed"
