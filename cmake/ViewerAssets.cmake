# The trace page's script and style (host/viewer/), turned into a C++ source when they change.
# Sets HALVERN_VIEWER_SOURCES: the page writer and the generated source, for any atshost build.
set(HALVERN_VIEWER_SCRIPT ${CMAKE_SOURCE_DIR}/host/viewer/viewer.js)
set(HALVERN_VIEWER_STYLE ${CMAKE_SOURCE_DIR}/host/viewer/viewer.css)
set(HALVERN_VIEWER_GENERATED ${CMAKE_BINARY_DIR}/generated/ViewerAssets.cpp)
add_custom_command(
    OUTPUT ${HALVERN_VIEWER_GENERATED}
    COMMAND ${CMAKE_COMMAND} -DSCRIPT=${HALVERN_VIEWER_SCRIPT} -DSTYLE=${HALVERN_VIEWER_STYLE}
            -DOUTPUT=${HALVERN_VIEWER_GENERATED} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedViewer.cmake
    DEPENDS ${HALVERN_VIEWER_SCRIPT} ${HALVERN_VIEWER_STYLE} ${CMAKE_SOURCE_DIR}/cmake/EmbedViewer.cmake
    COMMENT "Embedding the trace page's script and style")
# The script is longer than the 64 KiB of string that ISO C++ asks compilers to support; GCC and
# Clang take any length.
set_source_files_properties(${HALVERN_VIEWER_GENERATED} PROPERTIES
    COMPILE_OPTIONS -Wno-overlength-strings)
set(HALVERN_VIEWER_SOURCES host/HtmlPage.cpp ${HALVERN_VIEWER_GENERATED})
