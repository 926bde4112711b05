# atshost_core: the part of atshost that is the same on every system and in every tree (this
# machine's, both Windows ones and the fuzzers'): the platform layer, host profiles, scenarios,
# the run loop and the outputs, with the trace page's script and style embedded. The commands
# and the Windows supervision build on it.

# The trace page's script and style (host/outputs/viewer/), turned into a C++ source when they
# change, so that atshost carries them with no files beside it.
set(HALVERN_VIEWER_SCRIPT ${CMAKE_SOURCE_DIR}/host/outputs/viewer/viewer.js)
set(HALVERN_VIEWER_STYLE ${CMAKE_SOURCE_DIR}/host/outputs/viewer/viewer.css)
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

add_library(atshost_core STATIC
    host/calls/Calls.cpp
    host/platform/Files.cpp
    host/platform/Progress.cpp
    host/hosts/HostProfile.cpp
    host/hosts/SoundModel.cpp
    host/hosts/ProfiledPlugin.cpp
    host/hosts/HostOutcome.cpp
    host/scenario/Scenario.cpp
    host/scenario/ScenarioText.cpp
    host/scenario/StatementParser.cpp
    host/run/Run.cpp
    host/run/StatementCalls.cpp
    host/outputs/CaseLog.cpp
    host/outputs/Chart.cpp
    host/outputs/CsvTrace.cpp
    host/outputs/GoldenTrace.cpp
    host/outputs/HtmlPage.cpp
    host/outputs/Markup.cpp
    host/outputs/RunOutputs.cpp
    host/outputs/ScratchTraceReader.cpp
    host/outputs/SoundCounts.cpp
    host/outputs/Summary.cpp
    host/outputs/TraceRecorder.cpp
    ${HALVERN_VIEWER_GENERATED})
target_link_libraries(atshost_core PUBLIC halvern_options)
if(WIN32)
    target_sources(atshost_core PRIVATE host/platform/WideText.cpp)
    # SSE arithmetic keeps the numbers bit for bit the same as the native build's (the 32-bit
    # build would otherwise use the x87 unit). GCC 12 reports std::string concatenation at -O3 as
    # an overlapping memcpy (GCC bug 105329).
    target_compile_options(atshost_core PUBLIC -msse2 -mfpmath=sse -Wno-restrict)
endif()
