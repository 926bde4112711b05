# The Windows side, 32-bit (i686) or 64-bit (x86_64) by the toolchain: the plug-in DLL, built with
# no C runtime at all, and the Windows programs that load it.
enable_language(RC ASM)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(HALVERN_WIN64 ON)
    # No decorated names to remove; the entry point is a plain symbol.
    set(HALVERN_DLL_ENTRY_LINK -Wl,--entry,DllEntry)
    # x64 Windows finds its way up the stack through the unwind table (.pdata), which a function
    # that saves a register, takes stack or calls must have an entry in; a leaf function that
    # leaves the stack pointer alone needs none. Every function of the plug-in is such a leaf
    # (tests/dll/check_pe.sh checks it), so the DLL is built without tables, within 6 KiB.
    # Without the tables GCC would realign the stack of a function that receives a record by
    # value; the x64 convention already aligns it to 16 bytes at every call.
    set(HALVERN_DLL_UNWIND -fno-asynchronous-unwind-tables -mincoming-stack-boundary=4)
    set(HALVERN_DLL_LAYOUT_SCRIPT ${CMAKE_SOURCE_DIR}/plugin/Halvern_ats64.ld)
    set(HALVERN_DLL_OPTIMIZE -O2)
else()
    set(HALVERN_WIN64 OFF)
    set(HALVERN_DLL_ENTRY_LINK -Wl,--entry,_DllEntry@12 -Wl,--enable-stdcall-fixup -Wl,--kill-at)
    # 32-bit Windows unwinds through the handler chain on the stack; the tables would be dead
    # weight.
    set(HALVERN_DLL_UNWIND -fno-asynchronous-unwind-tables)
    set(HALVERN_DLL_LAYOUT_SCRIPT ${CMAKE_SOURCE_DIR}/plugin/Halvern_ats.ld)
    # For size: the 32-bit code's file blocks, not its instruction count, are its tighter bound
    # (without wide moves every slot is a move of its own), and its frames stay well within the
    # floor's bound either way (docs/performance.md).
    set(HALVERN_DLL_OPTIMIZE -Os)
endif()
# Few sections, so that the DLL stays within 6 KiB (plugin/Halvern_ats*.ld).
set(HALVERN_DLL_LAYOUT_LINK -Wl,-T,${HALVERN_DLL_LAYOUT_SCRIPT})

# The same bytes from the same sources in any folder, so that anyone can check a published DLL:
# no time stamp, a fixed image base (the linker's automatic one is a hash of the output path) and
# no source path in the file. The checksum then follows from the bytes.
if(HALVERN_WIN64)
    set(HALVERN_DLL_IMAGE_BASE 0x180000000)
else()
    set(HALVERN_DLL_IMAGE_BASE 0x10000000)
endif()
set(HALVERN_REPRODUCIBLE_COMPILE -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
set(HALVERN_REPRODUCIBLE_LINK -Wl,--no-insert-timestamp -Wl,--image-base,${HALVERN_DLL_IMAGE_BASE})

add_library(Halvern_ats SHARED
    ${HALVERN_LOGIC_SOURCES}
    plugin/DllEntry.cpp
    plugin/version.rc
    plugin/Halvern_ats.def)
set_target_properties(Halvern_ats PROPERTIES
    PREFIX ""
    OUTPUT_NAME Halvern_ats
    RUNTIME_OUTPUT_DIRECTORY "${HALVERN_DIST_DIR}"
    ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/implib")
# Freestanding: no exceptions, and no loop turned into a memcpy call, so that nothing needs a
# runtime library and the DLL imports nothing. Optimised as one program, so that each frame's work
# is inlined into Elapse across the modules; no compiler ident strings and no alignment padding
# between functions and labels, which a 6 KiB DLL cannot spare.
set(HALVERN_DLL_COMPILE_OPTIONS
    $<$<COMPILE_LANGUAGE:CXX>:${HALVERN_DLL_OPTIMIZE} -flto -fwhole-program -ffreestanding -fno-exceptions -fno-rtti
    ${HALVERN_DLL_UNWIND} -fno-tree-loop-distribute-patterns -fno-stack-protector -fno-ident
    -falign-functions=1 -falign-jumps=1 -falign-loops=1 -falign-labels=1
    ${HALVERN_REPRODUCIBLE_COMPILE}>)
# The link compiles the program again (-flto), so it must be told again to leave out the ident.
set(HALVERN_DLL_LINK_OPTIONS
    ${HALVERN_DLL_OPTIMIZE} -flto -fwhole-program -fno-ident -nostdlib -nostartfiles -s
    ${HALVERN_DLL_ENTRY_LINK} ${HALVERN_DLL_LAYOUT_LINK}
    ${HALVERN_REPRODUCIBLE_LINK})
# Every plug-in DLL of this build, the real one and the benchmark floor, is built this way.
function(halvern_plugin_build target)
    target_compile_options(${target} PRIVATE ${HALVERN_DLL_COMPILE_OPTIONS})
    target_link_options(${target} PRIVATE ${HALVERN_DLL_LINK_OPTIONS})
    target_link_libraries(${target} PRIVATE halvern_options)
    set_property(TARGET ${target} PROPERTY LINK_DEPENDS ${HALVERN_DLL_LAYOUT_SCRIPT})
endfunction()
halvern_plugin_build(Halvern_ats)

# The floor bench.sh measures Elapse against: a DLL whose Elapse is written by hand for each
# machine, built the same way.
if(HALVERN_WIN64)
    set(HALVERN_FLOOR_ELAPSE bench/FloorElapse64.S)
else()
    set(HALVERN_FLOOR_ELAPSE bench/FloorElapse32.S)
endif()
add_library(bench_floor SHARED bench/FloorPlugin.cpp ${HALVERN_FLOOR_ELAPSE} plugin/Halvern_ats.def)
set_target_properties(bench_floor PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY
    "${CMAKE_BINARY_DIR}/bench" ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/implib")
halvern_plugin_build(bench_floor)

# ---- The recorder: AtsRecorder.dll, which passes every call on to the plug-in its settings name
# and records them (recorder/). Freestanding like the plug-in, but it imports kernel32 (files,
# the mapped view, loading the plug-in); no link-time optimisation, since the Elapse writers are
# built once per vector extension and must keep their own instructions.
add_library(AtsRecorder SHARED
    recorder/DllMain.cpp
    recorder/Exports.cpp
    recorder/Session.cpp
    recorder/LoadSteps.cpp
    recorder/RecordingFile.cpp
    recorder/Writer.cpp
    recorder/ElapseWriterPlain.cpp
    recorder/ElapseWriterSse2.cpp
    recorder/ElapseWriterAvx2.cpp
    recorder/Settings.cpp
    recorder/Sha256.cpp
    recorder/Text.cpp
    recorder/Memory.cpp
    recorder/version.rc
    recorder/AtsRecorder.def)
set(HALVERN_RECORDER_COMPILE -O2 -ffreestanding -fno-exceptions -fno-rtti -fno-stack-protector
    -fno-tree-loop-distribute-patterns -fno-ident ${HALVERN_REPRODUCIBLE_COMPILE})
if(HALVERN_WIN64)
    set(HALVERN_RECORDER_ENTRY -Wl,--entry,DllMain)
    set(HALVERN_RECORDER_BASE 0x180100000)
else()
    target_sources(AtsRecorder PRIVATE recorder/Call32.S)
    # The host's stack is 4-byte aligned: functions that keep vectors on it align it themselves.
    list(APPEND HALVERN_RECORDER_COMPILE -mincoming-stack-boundary=2
        -fno-asynchronous-unwind-tables)
    set(HALVERN_RECORDER_ENTRY -Wl,--entry,_DllMain@12 -Wl,--enable-stdcall-fixup -Wl,--kill-at)
    set(HALVERN_RECORDER_BASE 0x10100000)
    set_source_files_properties(recorder/ElapseWriterSse2.cpp PROPERTIES COMPILE_OPTIONS -msse2)
endif()
# What runs once per load is built for size; the calls' path for speed.
set_source_files_properties(recorder/Session.cpp recorder/LoadSteps.cpp recorder/RecordingFile.cpp
    recorder/Settings.cpp recorder/Sha256.cpp recorder/Text.cpp PROPERTIES COMPILE_OPTIONS -Os)
# GCC may keep a 32-byte vector on a stack that Windows aligns to 16 bytes at most; aligned moves
# assembled as unaligned ones never fault there.
set_source_files_properties(recorder/ElapseWriterAvx2.cpp PROPERTIES COMPILE_OPTIONS
    "-mavx2;-Wa,-muse-unaligned-vector-move")
target_compile_options(AtsRecorder PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${HALVERN_RECORDER_COMPILE}>)
target_link_options(AtsRecorder PRIVATE -nostdlib -nostartfiles -s ${HALVERN_RECORDER_ENTRY}
    -Wl,--no-insert-timestamp -Wl,--image-base,${HALVERN_RECORDER_BASE})
target_link_libraries(AtsRecorder PRIVATE halvern_options kernel32)
set_target_properties(AtsRecorder PROPERTIES
    PREFIX ""
    OUTPUT_NAME AtsRecorder
    RUNTIME_OUTPUT_DIRECTORY "${HALVERN_DIST_DIR}/recorder"
    ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/implib")
# The settings file to copy beside it, naming our own plug-in.
add_custom_command(TARGET AtsRecorder POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/recorder/AtsRecorder.txt
            ${HALVERN_DIST_DIR}/recorder/AtsRecorder.txt)
# Plug-ins the recorder's tests put behind it: one that faults on its 1000th Elapse, one that
# ends the process there, and one without GetPluginVersion.
function(add_recorder_test_plugin name)
    add_library(${name} SHARED tests/recorder/TestPlugin.cpp)
    target_compile_definitions(${name} PRIVATE ${ARGN})
    target_compile_options(${name} PRIVATE -O1 -ffreestanding -fno-exceptions -fno-rtti
        $<$<NOT:$<BOOL:${HALVERN_WIN64}>>:-fno-asynchronous-unwind-tables>)
    target_link_options(${name} PRIVATE -nostdlib -nostartfiles -s
        $<IF:$<BOOL:${HALVERN_WIN64}>,-Wl$<COMMA>--entry$<COMMA>DllEntry,-Wl$<COMMA>--entry$<COMMA>_DllEntry@12>
        $<$<NOT:$<BOOL:${HALVERN_WIN64}>>:-Wl,--kill-at>)
    target_link_libraries(${name} PRIVATE halvern_options kernel32)
    set_target_properties(${name} PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY
        "${CMAKE_BINARY_DIR}/recorder-tests" ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/implib")
endfunction()
add_recorder_test_plugin(faults_at_1000 TEST_FAULT_AT=1000)
add_recorder_test_plugin(ends_at_1000 TEST_FAULT_AT=1000 TEST_END_PROCESS)
add_recorder_test_plugin(no_version TEST_NO_VERSION)

# The skeleton plug-in for plug-in authors, built for both machines.
add_subdirectory(examples/minimal-plugin)

# Windows programs link their runtime statically so that Wine (or a user's machine) needs no
# MinGW DLLs beside them.
set(HALVERN_WINDOWS_PROGRAM_LINK -static -static-libgcc -static-libstdc++)

# The call probe is written for each machine's calling convention.
if(HALVERN_WIN64)
    set(HALVERN_CALL_PROBE host/win32/CallProbe64.S)
else()
    set(HALVERN_CALL_PROBE host/win32/CallProbe.S)
endif()
add_library(atshost_win32 STATIC
    host/win32/JobObject.cpp
    host/win32/ChildSide.cpp
    host/win32/ChildWords.cpp
    host/win32/Faults.cpp
    host/win32/Supervisor.cpp
    host/win32/ThreadBlock.cpp
    host/win32/WorkFolder.cpp
    host/win32/LoadedPlugin.cpp
    host/win32/LoaderFaults.cpp
    host/win32/PeFile.cpp
    host/win32/RecordCopies.cpp
    host/win32/SideEffects.cpp
    host/win32/StaleTemporaries.cpp
    host/win32/Machine.cpp
    host/win32/OwnProgram.cpp
    host/win32/GuardedCall.cpp
    host/win32/GuardedArray.cpp
    host/win32/GuardedPlugin.cpp
    host/win32/HandlerWatch.cpp
    ${HALVERN_CALL_PROBE})
target_link_libraries(atshost_win32 PUBLIC atshost_core)

# atshost validate, a command of its own beside run.
add_library(atshost_validate STATIC
    host/commands/validate/Validate.cpp
    host/commands/validate/ConventionChecks.cpp
    host/commands/validate/Context.cpp
    host/commands/validate/Drive.cpp
    host/commands/validate/ExportChecks.cpp
    host/commands/validate/FileChecks.cpp
    host/commands/validate/Harness.cpp
    host/commands/validate/HostChecks.cpp
    host/commands/validate/LifecycleChecks.cpp
    host/commands/validate/Options.cpp
    host/commands/validate/OutputChecks.cpp
    host/commands/validate/ProcessChecks.cpp
    host/commands/validate/Registry.cpp
    host/commands/validate/Report.cpp
    host/commands/validate/Result.cpp
    host/commands/validate/RobustnessChecks.cpp
    host/commands/validate/Supervise.cpp)
target_link_libraries(atshost_validate PUBLIC atshost_win32)

add_executable(dll_tests
    tests/dll/DllTests.cpp
    tests/dll/FloatingPointTest.cpp
    tests/common/FixedSequence.cpp)
target_link_libraries(dll_tests PRIVATE atshost_win32 version)
target_link_options(dll_tests PRIVATE ${HALVERN_WINDOWS_PROGRAM_LINK})
add_dependencies(dll_tests Halvern_ats)

# atshost.exe: the stand-in host that loads any plug-in DLL by path, and gives check-train the
# validator and the run command's supervised child.
include(cmake/Atshost.cmake)
target_sources(atshost PRIVATE host/commands/run/SupervisedRun.cpp host/CheckTrainPlugins.cpp)
# nlohmann/json (header-only) from the system's headers, of which only its own folder is made
# visible: the others are this machine's, not the cross compiler's.
find_path(HALVERN_NLOHMANN_JSON nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
    NO_DEFAULT_PATH REQUIRED)
set(HALVERN_JSON_INCLUDE ${CMAKE_BINARY_DIR}/system-headers)
file(MAKE_DIRECTORY ${HALVERN_JSON_INCLUDE})
file(CREATE_LINK ${HALVERN_NLOHMANN_JSON}/nlohmann ${HALVERN_JSON_INCLUDE}/nlohmann SYMBOLIC)
target_include_directories(atshost SYSTEM PRIVATE ${HALVERN_JSON_INCLUDE})
target_link_libraries(atshost PRIVATE atshost_validate atshost_check_train)
target_link_options(atshost PRIVATE ${HALVERN_WINDOWS_PROGRAM_LINK})

# bench.sh's host ratios under Wine: the same program as bench/HostRatio.cpp's native build.
add_executable(host_ratio bench/HostRatio.cpp)
target_link_libraries(host_ratio PRIVATE atshost_win32)
target_link_options(host_ratio PRIVATE ${HALVERN_WINDOWS_PROGRAM_LINK})

# The corpus of ordinary correct plug-ins, built as their authors build them (the compiler's usual
# runtime, optimised, the export names from a .def file), for both machines: atshost validate and
# atshost run must give each exit status 0. Arguments after the source are link options.
enable_language(C)
function(add_ordinary_plugin name source)
    add_library(${name} SHARED tests/validate/corpus/${source}
        examples/minimal-plugin/minimal_plugin.def)
    target_include_directories(${name} PRIVATE examples/minimal-plugin)
    target_compile_options(${name} PRIVATE -O2)
    target_link_options(${name} PRIVATE -s -Wl,--enable-stdcall-fixup ${ARGN})
    set_target_properties(${name} PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY
        "${CMAKE_BINARY_DIR}/corpus" ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/implib")
endfunction()
add_ordinary_plugin(ordinary_c OrdinaryC.c -static-libgcc)
add_ordinary_plugin(ordinary_cxx OrdinaryCxx.cpp -static-libgcc -static-libstdc++)
add_ordinary_plugin(ordinary_static_runtime OrdinaryCxx.cpp -static)
add_ordinary_plugin(ordinary_own_handler OwnHandler.cpp -static-libgcc -static-libstdc++)
# The recorder plug-in, for seeing how each host profile calls a plug-in, on both machines; a
# second build of it answers the version check wrongly, a third lacks KeyUp.
function(add_recorder_plugin name)
    add_library(${name} SHARED tests/profiles/RecorderPlugin.cpp)
    target_compile_definitions(${name} PRIVATE ${ARGN})
    target_compile_options(${name} PRIVATE -O1 -ffreestanding -fno-exceptions -fno-rtti
        -fno-asynchronous-unwind-tables)
    target_link_options(${name} PRIVATE -nostdlib -nostartfiles -s ${HALVERN_DLL_ENTRY_LINK})
    target_link_libraries(${name} PRIVATE halvern_options)
    set_target_properties(${name} PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY
        "${CMAKE_BINARY_DIR}/recorder" ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/implib")
endfunction()
add_recorder_plugin(recorder_plugin)
add_recorder_plugin(recorder_old_version RECORDER_VERSION=0x10000)
add_recorder_plugin(recorder_no_keyup RECORDER_NO_KEYUP)

# Small plug-ins with one deliberate fault each, for the tests of atshost validate. Arguments
# after the fault are link options; LIBS names the system libraries the fault calls.
if(HALVERN_WIN64)
    # x64: a sound one, one for each kind of kept register the x64 convention has, one that
    # writes past its home space, one whose Elapse moves the stack pointer, and eight of the
    # 32-bit plug-ins' cases built for x64.
    # Arguments after the fault name the system libraries the fault calls.
    function(add_faulty_plugin64 name source fault)
        add_library(${name} SHARED ${source})
        target_compile_definitions(${name} PRIVATE ${fault})
        target_compile_options(${name} PRIVATE -O1 -ffreestanding -fno-exceptions -fno-rtti)
        target_link_options(${name} PRIVATE -nostdlib -nostartfiles -s -Wl,--entry,DllEntry)
        target_link_libraries(${name} PRIVATE halvern_options ${ARGN})
        set_target_properties(${name} PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY
            "${CMAKE_BINARY_DIR}/faulty" ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/implib")
    endfunction()
    add_faulty_plugin64(sound_plugin tests/validate/FaultyPlugin64.cpp FAULT_NONE)
    add_faulty_plugin64(clobbers_rbx tests/validate/FaultyPlugin64.cpp FAULT_CLOBBER_RBX)
    add_faulty_plugin64(clobbers_xmm6 tests/validate/FaultyPlugin64.cpp FAULT_CLOBBER_XMM6)
    add_faulty_plugin64(writes_caller_stack tests/validate/FaultyPlugin64.cpp
        FAULT_WRITES_CALLER_STACK)
    add_faulty_plugin64(elapse_moves_rsp tests/validate/FaultyPlugin64.cpp FAULT_ELAPSE_MOVES_RSP)
    add_faulty_plugin64(direction_flag tests/validate/FaultyPlugin.cpp FAULT_DIRECTION_FLAG)
    add_faulty_plugin64(past_panel tests/validate/FaultyPlugin.cpp FAULT_PAST_PANEL)
    add_faulty_plugin64(nan_crash tests/validate/FaultyPlugin.cpp FAULT_NAN_CRASH)
    add_faulty_plugin64(stack_overflow tests/validate/FaultyPlugin.cpp FAULT_STACK_OVERFLOW)
    add_faulty_plugin64(probes_pointer tests/validate/FaultyPlugin.cpp FAULT_NONE_PROBES_POINTER
        kernel32)
    add_faulty_plugin64(faults_in_system_dll tests/validate/FaultyPlugin.cpp FAULT_IN_SYSTEM_DLL
        kernel32)
    add_faulty_plugin64(exits_process tests/validate/FaultyPlugin.cpp FAULT_EXIT_PROCESS kernel32)
    # Built without unwind tables and without optimisation, so that its functions set up frames
    # that no table describes: tests/dll/check_pe.sh must refuse it.
    add_faulty_plugin64(unwindless tests/validate/FaultyPlugin.cpp FAULT_NONE)
    target_compile_options(unwindless PRIVATE -O0 -fno-asynchronous-unwind-tables)
    add_faulty_plugin64(leaves_fpu tests/validate/FaultyPlugin.cpp FAULT_LEAVES_FPU)
    add_faulty_plugin64(busy_thread tests/validate/FaultyPlugin.cpp FAULT_BUSY_THREAD kernel32)
    add_faulty_plugin64(past_vehicle tests/validate/FaultyPlugin64.cpp FAULT_PAST_VEHICLE)
    foreach(case vectored_unprotect detached_child ends_parent slow_calls prints_forgery
            writes_files teb_self tls_slots dllmain_crash tls_callback_crash)
        string(TOUPPER "FAULT_${case}" fault)
        add_faulty_plugin64(${case} tests/validate/FaultyPlugin.cpp ${fault} kernel32 advapi32)
    endforeach()
    return()
endif()
function(add_faulty_plugin name fault)
    cmake_parse_arguments(PARSE_ARGV 2 FAULTY "" "" "LIBS")
    add_library(${name} SHARED tests/validate/FaultyPlugin.cpp)
    target_compile_definitions(${name} PRIVATE ${fault})
    target_compile_options(${name} PRIVATE -O1 -ffreestanding -fno-exceptions -fno-rtti
        -fno-asynchronous-unwind-tables)
    target_link_options(${name} PRIVATE -nostdlib -nostartfiles -s -Wl,--entry,_DllEntry@12
        ${FAULTY_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE halvern_options ${FAULTY_LIBS})
    set_target_properties(${name} PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY
        "${CMAKE_BINARY_DIR}/faulty" ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/implib")
endfunction()
add_faulty_plugin(sound_plugin FAULT_NONE -Wl,--kill-at)
add_faulty_plugin(wrong_convention FAULT_WRONG_CONVENTION -Wl,--kill-at)
add_faulty_plugin(elapse_convention FAULT_ELAPSE_CONVENTION -Wl,--kill-at)
add_faulty_plugin(missing_export FAULT_MISSING_EXPORT -Wl,--kill-at)
add_faulty_plugin(decorated_names FAULT_DECORATED)
add_faulty_plugin(past_panel FAULT_PAST_PANEL -Wl,--kill-at)
add_faulty_plugin(nan_crash FAULT_NAN_CRASH -Wl,--kill-at)
add_faulty_plugin(clobbers_ebx FAULT_CLOBBER_EBX -Wl,--kill-at)
add_faulty_plugin(hangs FAULT_HANG -Wl,--kill-at)
add_faulty_plugin(bad_sound FAULT_BAD_SOUND -Wl,--kill-at)
add_faulty_plugin(exits_process FAULT_EXIT_PROCESS -Wl,--kill-at LIBS kernel32)
add_faulty_plugin(exits_thread FAULT_EXIT_THREAD -Wl,--kill-at LIBS kernel32)
add_faulty_plugin(thread_crashes FAULT_THREAD_CRASH -Wl,--kill-at LIBS kernel32)
add_faulty_plugin(thread_crashes_at_end FAULT_THREAD_CRASH_AT_END -Wl,--kill-at LIBS kernel32)
add_faulty_plugin(noncontinuable FAULT_NONCONTINUABLE -Wl,--kill-at LIBS kernel32)
add_faulty_plugin(dllmain_hangs FAULT_DLLMAIN_HANG -Wl,--kill-at)
add_faulty_plugin(direction_flag FAULT_DIRECTION_FLAG -Wl,--kill-at)
add_faulty_plugin(garbage_esp FAULT_GARBAGE_ESP -Wl,--kill-at)
add_faulty_plugin(no_exports FAULT_NO_EXPORTS -Wl,--exclude-all-symbols)
add_faulty_plugin(elapse_crashes FAULT_ELAPSE_CRASH -Wl,--kill-at)
add_faulty_plugin(before_panel FAULT_BEFORE_PANEL -Wl,--kill-at)
add_faulty_plugin(past_result FAULT_PAST_RESULT -Wl,--kill-at)
add_faulty_plugin(caller_frame FAULT_CALLER_FRAME -Wl,--kill-at)
add_faulty_plugin(nan_compare FAULT_NAN_COMPARE -Wl,--kill-at)
add_faulty_plugin(thread_local FAULT_THREAD_LOCAL -Wl,--kill-at LIBS kernel32)
add_faulty_plugin(keeps_arrays FAULT_KEEPS_ARRAYS -Wl,--kill-at)
add_faulty_plugin(high_key FAULT_HIGH_KEY -Wl,--kill-at)
add_faulty_plugin(illegal_instruction FAULT_ILLEGAL_INSTRUCTION -Wl,--kill-at)
add_faulty_plugin(stack_overflow FAULT_STACK_OVERFLOW -Wl,--kill-at)
add_faulty_plugin(floating_point FAULT_FLOATING_POINT -Wl,--kill-at)
add_faulty_plugin(handle_range FAULT_HANDLE_RANGE -Wl,--kill-at)
add_faulty_plugin(uninitialised FAULT_UNINITIALISED -Wl,--kill-at)
add_faulty_plugin(stack_leftovers FAULT_STACK_LEFTOVERS -Wl,--kill-at)
add_faulty_plugin(thread_until_dispose FAULT_THREAD_UNTIL_DISPOSE -Wl,--kill-at LIBS kernel32)
add_faulty_plugin(left_thread FAULT_LEFT_THREAD -Wl,--kill-at LIBS kernel32)
add_faulty_plugin(probes_pointer FAULT_NONE_PROBES_POINTER -Wl,--kill-at LIBS kernel32)
add_faulty_plugin(faults_in_system_dll FAULT_IN_SYSTEM_DLL -Wl,--kill-at LIBS kernel32)
add_faulty_plugin(leaves_fpu FAULT_LEAVES_FPU -Wl,--kill-at)
# Faults on every NaN speed while a thread of its own works the heap: each fault needs a fresh
# load, which must not end that thread from outside.
add_faulty_plugin(busy_thread FAULT_BUSY_THREAD -Wl,--kill-at LIBS kernel32)
# A first vectored handler that makes faulting pages writable (its writes past the arrays never
# fault); a process started detached that would outlive it; the end of its parent; 20 ms calls;
# forged report lines printed; files written where it runs and beside itself.
# Damage to its thread's environment block, its own address or the TLS slots of the host's
# modules; a fault in its DllMain, and in a TLS callback, as it is loaded.
foreach(case vectored_unprotect detached_child ends_parent slow_calls prints_forgery writes_files
        teb_self tls_slots dllmain_crash tls_callback_crash)
    string(TOUPPER "FAULT_${case}" fault)
    add_faulty_plugin(${case} ${fault} -Wl,--kill-at LIBS kernel32 advapi32)
endforeach()
# A plug-in that needs the MinGW runtime DLL without shipping it: linked against an import
# library for libgcc_s_dw2-1.dll made here, for a DLL that is nowhere.
set(missing_runtime_lib "${CMAKE_BINARY_DIR}/implib/libmissing_runtime.a")
add_custom_command(OUTPUT ${missing_runtime_lib}
    COMMAND ${CMAKE_DLLTOOL} -d ${CMAKE_SOURCE_DIR}/tests/validate/missing_runtime.def
            -l ${missing_runtime_lib}
    DEPENDS ${CMAKE_SOURCE_DIR}/tests/validate/missing_runtime.def)
add_custom_target(missing_runtime_implib DEPENDS ${missing_runtime_lib})
add_faulty_plugin(missing_runtime FAULT_MISSING_RUNTIME -Wl,--kill-at LIBS ${missing_runtime_lib})
add_dependencies(missing_runtime missing_runtime_implib)
# The correct small plug-in under the name of a system DLL, which it must be loaded as itself.
add_faulty_plugin(named_version FAULT_NONE -Wl,--kill-at)
set_target_properties(named_version PROPERTIES OUTPUT_NAME version
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/faulty/named")

