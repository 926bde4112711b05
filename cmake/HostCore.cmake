# atshost_core: the part of atshost that is the same on every system and in every tree (this
# machine's, both Windows ones and the fuzzers'): the platform layer, host profiles, scenarios,
# the run loop and the outputs, with the trace page's script and style embedded. The commands
# and the Windows supervision build on it.

# The trace page's script and style (host/outputs/viewer/): its modules joined into one script
# when one of them changes, and turned with the style into a C++ source, so that atshost carries
# them with no files beside it. The modules are listed in the order they are joined: each imports
# only from those before it.
set(HALVERN_VIEWER_DIR ${CMAKE_SOURCE_DIR}/host/outputs/viewer)
set(HALVERN_VIEWER_MODULES
    series.mjs data.mjs format.mjs compare.mjs viewport.mjs lanes.mjs events.mjs navigate.mjs
    markers.mjs fragment.mjs shortcuts.mjs ticks.mjs
    paint.mjs marks.mjs lane-speed.mjs lane-handles.mjs lane-calls.mjs lane-panel.mjs
    lane-sound.mjs lane-expectations.mjs lane-diff.mjs ruler.mjs timeline.mjs
    cab.mjs legend.mjs vlist.mjs drawer.mjs toolbar.mjs page.mjs tooltip.mjs input.mjs main.mjs)
list(TRANSFORM HALVERN_VIEWER_MODULES PREPEND ${HALVERN_VIEWER_DIR}/
     OUTPUT_VARIABLE HALVERN_VIEWER_MODULE_FILES)
string(JOIN "," HALVERN_VIEWER_MODULE_LIST ${HALVERN_VIEWER_MODULES})
set(HALVERN_VIEWER_STYLE ${HALVERN_VIEWER_DIR}/viewer.css)
set(HALVERN_VIEWER_GENERATED ${CMAKE_BINARY_DIR}/generated/ViewerAssets.cpp)
add_custom_command(
    OUTPUT ${HALVERN_VIEWER_GENERATED}
    COMMAND ${CMAKE_COMMAND} -DDIR=${HALVERN_VIEWER_DIR} -DMODULES=${HALVERN_VIEWER_MODULE_LIST}
            -DSTYLE=${HALVERN_VIEWER_STYLE} -DOUTPUT=${HALVERN_VIEWER_GENERATED}
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedViewer.cmake
    DEPENDS ${HALVERN_VIEWER_MODULE_FILES} ${HALVERN_VIEWER_STYLE}
            ${CMAKE_SOURCE_DIR}/cmake/EmbedViewer.cmake
    COMMENT "Joining the trace page's modules and embedding them with its style")
# The script may be longer than the 64 KiB of string that ISO C++ asks compilers to support; GCC and
# Clang take any length.
set_source_files_properties(${HALVERN_VIEWER_GENERATED} PROPERTIES
    COMPILE_OPTIONS -Wno-overlength-strings)

include(cmake/Cli11.cmake)
add_library(atshost_core STATIC
    host/text/Nearest.cpp
    host/cli/CommandLine.cpp
    host/platform/AtomicFile.cpp
    host/platform/Files.cpp
    host/platform/OutputSet.cpp
    host/platform/PartWriter.cpp
    host/calls/Calls.cpp
    host/platform/Progress.cpp
    host/hosts/HostProfile.cpp
    host/hosts/SoundModel.cpp
    host/hosts/ProfiledPlugin.cpp
    host/hosts/ProfiledFrames.cpp
    host/hosts/OpenBveTrain.cpp
    host/hosts/ProfileText.cpp
    host/hosts/HostOutcome.cpp
    host/scenario/Scenario.cpp
    host/scenario/ScenarioText.cpp
    host/scenario/StatementParser.cpp
    host/scenario/StateStatements.cpp
    host/scenario/StatementText.cpp
    host/scenario/RecordingStatements.cpp
    host/scenario/TrainWords.cpp
    host/run/Run.cpp
    host/run/AnswerDifference.cpp
    host/run/StatementCalls.cpp
    host/outputs/CaseLog.cpp
    host/outputs/Chart.cpp
    host/outputs/chart/ChartFile.cpp
    host/outputs/chart/ChartSvg.cpp
    host/outputs/chart/EventLanes.cpp
    host/outputs/chart/Legend.cpp
    host/outputs/chart/SlotLanes.cpp
    host/outputs/chart/SpeedAndHandleLanes.cpp
    host/outputs/chart/TimeAxis.cpp
    host/outputs/CsvTrace.cpp
    host/outputs/GoldenTrace.cpp
    host/outputs/HtmlPage.cpp
    host/outputs/ComparedPage.cpp
    host/outputs/page/Comparison.cpp
    host/outputs/page/PageDocument.cpp
    host/outputs/page/PageRecording.cpp
    host/outputs/page/Spool.cpp
    host/outputs/page/TraceInput.cpp
    host/outputs/Markup.cpp
    host/outputs/ReportEmitter.cpp
    host/train/AtsCfg.cpp
    host/train/ConfigFile.cpp
    host/train/FunctionScript.cpp
    host/train/Panels.cpp
    host/train/PanelSubject.cpp
    host/train/Sounds.cpp
    host/train/Text.cpp
    host/train/TrainDat.cpp
    host/train/TrainFolder.cpp
    host/train/TrainHosts.cpp
    host/train/TrainPath.cpp
    host/train/VehicleFile.cpp
    host/recording/RecordingHeader.cpp
    host/recording/RecordingReader.cpp
    host/recording/LoggingPlugin.cpp
    host/recording/VersionResource.cpp
    recorder/Sha256.cpp
    host/outputs/RunOutputs.cpp
    host/outputs/SlotUse.cpp
    host/outputs/ScratchTraceReader.cpp
    host/outputs/SoundCounts.cpp
    host/outputs/Summary.cpp
    host/outputs/TraceRecorder.cpp
    ${HALVERN_VIEWER_GENERATED})
target_link_libraries(atshost_core PUBLIC halvern_options)
# The platform layer's bodies for the system this tree builds for.
if(WIN32)
    target_sources(atshost_core PRIVATE
        host/platform/FilesWindows.cpp
        host/platform/InterruptsWindows.cpp
        host/platform/TerminalWindows.cpp
        host/platform/ThreadsWindows.cpp
        host/platform/WideText.cpp)
else()
    target_sources(atshost_core PRIVATE
        host/platform/FilesPosix.cpp
        host/platform/InterruptsPosix.cpp
        host/platform/TerminalPosix.cpp
        host/platform/ThreadsPosix.cpp)
endif()
# Shift_JIS is turned into UTF-8 by the system's converter: iconv, or Windows' code page 932.
if(WIN32)
    target_sources(atshost_core PRIVATE host/train/EncodingWindows.cpp)
else()
    target_sources(atshost_core PRIVATE host/train/EncodingPosix.cpp)
endif()
if(WIN32)
    # SSE arithmetic keeps the numbers bit for bit the same as the native build's (the 32-bit
    # build would otherwise use the x87 unit). GCC 12 reports std::string concatenation at -O3 as
    # an overlapping memcpy (GCC bug 105329).
    target_compile_options(atshost_core PUBLIC -msse2 -mfpmath=sse -Wno-restrict)
endif()

# atshost check-train, the same command on every system. The DLLs' headers are read by
# host/win32/PeFile, which reads bytes alone: here it is built for the trees without the Windows
# side.
add_library(atshost_check_train STATIC
    host/commands/check-train/CheckTrain.cpp
    host/commands/check-train/Checks.cpp
    host/commands/check-train/DiscoveryDrive.cpp
    host/commands/check-train/DriveChecks.cpp
    host/commands/check-train/FileChecks.cpp
    host/commands/check-train/PluginChecks.cpp
    host/commands/check-train/PluginCodeChecks.cpp
    host/commands/check-train/PluginCodeReport.cpp
    host/commands/check-train/PluginSide.cpp
    host/commands/check-train/Registry.cpp
    host/commands/check-train/Report.cpp
    host/commands/check-train/VehicleChecks.cpp
    host/commands/check-train/WiringChecks.cpp)
target_link_libraries(atshost_check_train PUBLIC atshost_core)
if(WIN32)
    target_link_libraries(atshost_check_train PUBLIC atshost_win32)
else()
    target_sources(atshost_check_train PRIVATE host/win32/PeFile.cpp)
endif()
