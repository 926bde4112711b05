# Run as a script (cmake -P) at build time: writes OUTPUT, a C++ source holding the trace page's
# script and style as raw string literals, so that atshost carries them with no files beside it.
file(READ "${SCRIPT}" script)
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
