# Run as a script (cmake -P) at build time: joins the trace page's modules (MODULES, a
# comma-separated list of files in DIR, in order) into one script, and writes OUTPUT, a C++ source
# holding that script and the style (STYLE) as raw string literals, so that atshost carries them
# with no files beside it.
#
# The modules are ES modules, so that Node imports those that use nothing of the browser as they
# are (tests/viewer/). The page cannot load modules (it makes no request of any kind), so they are
# joined here as a bundler would join modules that keep to these rules, each checked:
#   - an import reads `import { A, B } from "./file.mjs";` and names only what a module listed
#     before it exports;
#   - an export is `export function|class|const|let NAME` at the start of a line, one name each,
#     and no two modules export the same name.
# Each module loses its imports and its `export` keywords and becomes a function of its own,
# called in order, whose exports are bound for the modules after it:
#   const { A, B } = (() => { ...the module...; return { A, B }; })();
# All of it goes into one function, strict as modules are. Every page carries the script, so it
# goes without the lines that are only comments, without indentation and without blank lines,
# which leaves it no longer than before it was split into modules; so no multi-line string of a
# module may depend on its indentation or hold a line that starts with //.

cmake_minimum_required(VERSION 3.25)  # a script sets no policies of its own (IN_LIST)

# Stops the build with FILE:LINE: and the message (the arguments after snippet), on the line
# where snippet starts in text, the module as read with a line break put before it.
function(refuse module text snippet)
    string(FIND "${text}" "${snippet}" at)
    string(SUBSTRING "${text}" 0 ${at} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks line)
    math(EXPR line "${line} + 1")
    string(JOIN "" message ${ARGN})
    # On a line of its own, unwrapped, for editors that go to FILE:LINE.
    message(NOTICE "${DIR}/${module}:${line}: ${message}")
    message(FATAL_ERROR "The trace page's modules cannot be joined.")
endfunction()

set(name "[A-Za-z_][A-Za-z0-9_]*")
set(import_statement "\nimport {[^}]*}[ \n]+from \"[^\"]*\"")
string(REPLACE "," ";" modules "${MODULES}")
set(script "")
set(joined "")    # the modules joined so far
set(exported "")  # and the names they export
foreach(module IN LISTS modules)
    file(READ "${DIR}/${module}" text)
    set(text "\n${text}")
    set(read "${text}")  # as read, for the lines of errors

    string(REGEX MATCHALL "${import_statement}" imports "${text}")
    foreach(statement IN LISTS imports)
        string(REGEX REPLACE "^[^{]*{[^}]*}[ \n]+from \"([^\"]*)\"$" "\\1" from "${statement}")
        string(REGEX REPLACE "^[^{]*{([^}]*)}.*$" "\\1" names "${statement}")
        string(REGEX REPLACE "^\\./" "" from_module "${from}")
        if(NOT from_module IN_LIST joined)
            refuse(${module} "${read}" "${statement}" "imports from ${from}, which is not a module "
                   "listed before it (HALVERN_VIEWER_MODULES in cmake/HostCore.cmake)")
        endif()
        string(REPLACE "," ";" names "${names}")
        foreach(imported IN LISTS names)
            string(STRIP "${imported}" imported)
            if(NOT imported MATCHES "^${name}$")
                refuse(${module} "${read}" "${statement}" "imports '${imported}' from ${from}: the "
                       "page's modules import names as they are, with no 'as' or '*'")
            endif()
            if(NOT imported IN_LIST exports_${from_module})
                refuse(${module} "${read}" "${statement}"
                       "imports ${imported} from ${from}, which does not export it")
            endif()
        endforeach()
    endforeach()
    string(REGEX REPLACE "${import_statement};?" "" text "${text}")

    string(REGEX MATCHALL "\nexport (function|class|const|let) ${name}" exports "${text}")
    set(exports_${module} "")
    foreach(statement IN LISTS exports)
        string(REGEX MATCH "${name}$" export "${statement}")
        if(export IN_LIST exported)
            refuse(${module} "${read}" "${statement}"
                   "exports ${export}, as ${exporter_${export}} does")
        endif()
        list(APPEND exports_${module} ${export})
        list(APPEND exported ${export})
        set(exporter_${export} ${module})
    endforeach()
    string(REGEX REPLACE "\nexport (function|class|const|let) " "\n\\1 " text "${text}")
    string(REGEX MATCH "\n(import|export)[^\n]*" left "${text}")
    if(NOT left STREQUAL "")
        string(STRIP "${left}" shown)
        string(REPLACE ";" "" shown "${shown}")  # a list separator to CMake
        refuse(${module} "${read}" "${left}"
               "'${shown}' is not an import or export the page's modules can be joined with")
    endif()

    string(REGEX REPLACE "\n[ ]*//[^\n]*" "" text "${text}")
    string(REGEX REPLACE "\n[ ]+" "\n" text "${text}")
    string(REGEX REPLACE "\n\n+" "\n" text "${text}")

    string(JOIN ", " bound ${exports_${module}})
    if(bound STREQUAL "")
        string(APPEND script "\n// ---- ${module}\n(() => {${text}})();\n")
    else()
        string(APPEND script "\n// ---- ${module}\nconst { ${bound} } = (() => {${text}"
                             "return { ${bound} };\n})();\n")
    endif()
    list(APPEND joined ${module})
endforeach()
set(script "// The trace page's script, joined from host/outputs/viewer/ by cmake/EmbedViewer.cmake.
\"use strict\";
(function () {${script}})();
")

file(READ "${STYLE}" style)
foreach(text script style)
    string(FIND "${${text}}" ")viewer\"" clash)
    if(NOT clash EQUAL -1)
        message(FATAL_ERROR "${text} contains the raw string's closing delimiter )viewer\"")
    endif()
endforeach()
file(WRITE "${OUTPUT}.tmp"
    "// Generated from host/outputs/viewer/ by cmake/EmbedViewer.cmake; edit those files instead.\n"
    "#include \"host/outputs/ViewerAssets.h\"\n\n"
    "namespace atshost {\n\n"
    "const char kViewerScript[] = R\"viewer(${script})viewer\";\n"
    "const char kViewerStyle[] = R\"viewer(${style})viewer\";\n\n"
    "}  // namespace atshost\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
