# Helpers that every area's CMakeLists.txt uses: core libraries, GUI libraries, test executables.
#
# Each area names its source files in SOURCES (paths relative to its folder), so a review sees
# what a build contains. Configuring fails when a .cpp or .h file in the area's folder (or in
# one of its SUBDIRS) is not named, or a named one is missing: a new file is never silently
# left out of the build. Libraries are also checked against their layering: an area includes
# headers only of the areas whose targets it names in DEPS (cmake/CheckLayering.cmake).

set(KA_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/src)
set(KA_TEST_ROOT ${PROJECT_SOURCE_DIR}/tests)

set(KA_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# How many test files of an area are compiled as one unit (1: each file alone). File-local names
# of the test files of one area must therefore differ from each other.
set(KA_TEST_UNITY_BATCH 8 CACHE STRING "Test files compiled as one unit (1: each alone)")

# What a test that needs a display of its own asks of ctest (see KA_TEST_DISPLAY_POOL): the
# shared display's lock, or one display of the pool.
if(KA_TEST_DISPLAY_POOL)
    set(KA_TEST_DISPLAY_PROPERTIES RESOURCE_GROUPS display:1)
else()
    set(KA_TEST_DISPLAY_PROPERTIES RESOURCE_LOCK ka_display)
endif()
if(KA_WERROR)
    list(APPEND KA_WARNINGS -Werror)
    # GCC 12 at -O3 (the release build) reports overlapping, oversized or out-of-bounds copies
    # inside the standard library's string concatenation that cannot happen; there they stay
    # warnings.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        list(APPEND KA_WARNINGS $<$<CONFIG:Release>:-Wno-error=restrict>
             $<$<CONFIG:Release>:-Wno-error=stringop-overflow>
             $<$<CONFIG:Release>:-Wno-error=array-bounds>)
    endif()
endif()

# Debug sections are written compressed: build folders and the compiler cache stay a fraction
# of their size (gdb, the stack traces and the sanitizers read them as they are).
add_compile_options(-gz)
add_link_options(-gz)
if(NOT KA_SANITIZE STREQUAL "" OR KA_TEST_BUILD_ONLY)
    # Sanitizer reports and the tests' stack traces need file and line only: line tables instead
    # of full debug information.
    add_compile_options(-g1)
endif()

if(KA_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(KA_SANITIZE STREQUAL "thread")
    # -Wno-tsan: GCC warns that fences inside third-party headers (Crypto++) are not modelled.
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
    add_link_options(-fsanitize=thread)
elseif(NOT KA_SANITIZE STREQUAL "")
    message(FATAL_ERROR "KA_SANITIZE must be empty, address or thread")
endif()

# ka_check_source_list(<dir> LISTED <absolute paths...> [SUBDIRS d...])
# Fails configuring when a .cpp or .h file in <dir> or its SUBDIRS is not in LISTED, or a listed
# file does not exist. The folders are globbed with CONFIGURE_DEPENDS, so adding a file to one
# re-runs this check at the next build.
function(ka_check_source_list dir)
    cmake_parse_arguments(A "" "" "LISTED;SUBDIRS" ${ARGN})
    set(listed)
    set(missing)
    foreach(f ${A_LISTED})
        cmake_path(NORMAL_PATH f)
        list(APPEND listed ${f})
        if(NOT EXISTS ${f})
            string(APPEND missing "  ${f}\n")
        endif()
    endforeach()
    set(unlisted)
    foreach(sub "" ${A_SUBDIRS})
        set(folder ${dir})
        if(sub)
            set(folder ${dir}/${sub})
        endif()
        file(GLOB found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
        foreach(f ${found})
            cmake_path(NORMAL_PATH f)
            list(FIND listed ${f} at)
            if(at EQUAL -1)
                string(APPEND unlisted "  ${f}\n")
            endif()
        endforeach()
    endforeach()
    cmake_path(RELATIVE_PATH dir BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE where)
    if(unlisted)
        message(FATAL_ERROR "Source files in ${where} that its CMakeLists.txt does not name (add "
            "each to the SOURCES of its target, or move it out of the folder):\n${unlisted}")
    endif()
    if(missing)
        message(FATAL_ERROR "${where}/CMakeLists.txt names files that do not exist:\n${missing}")
    endif()
endfunction()

# The listed SOURCES of the current area as absolute paths, checked against its folders.
function(_ka_listed_sources out)
    cmake_parse_arguments(A "" "" "SOURCES;SUBDIRS" ${ARGN})
    if(NOT A_SOURCES)
        message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt: no SOURCES listed")
    endif()
    set(result)
    foreach(f ${A_SOURCES})
        list(APPEND result ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    endforeach()
    ka_check_source_list(${CMAKE_CURRENT_SOURCE_DIR} LISTED ${result} SUBDIRS ${A_SUBDIRS})
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# ka_check_layering(<target> <area> FILES <absolute paths...> DEPS <targets...>)
# Checks at configure time, and before each build of <target>, that the files include headers
# of no area other than <area> and those whose targets DEPS names (ka_<area>; ka_platform_*
# stands for platform, ka_<area>_<sub> for the sub-area <area>/<sub>).
function(ka_check_layering target area)
    cmake_parse_arguments(A "" "" "FILES;DEPS" ${ARGN})
    set(may_use)
    foreach(dep ${A_DEPS})
        if(NOT dep MATCHES "^ka_(.+)$")
            continue()
        endif()
        set(name ${CMAKE_MATCH_1})
        string(REPLACE "_" "/" nested ${name})
        if(IS_DIRECTORY ${KA_SOURCE_ROOT}/${name})
            list(APPEND may_use ${name})
        elseif(IS_DIRECTORY ${KA_SOURCE_ROOT}/${nested})
            list(APPEND may_use ${nested})
        elseif(name MATCHES "^platform_")
            list(APPEND may_use platform)
        endif()
    endforeach()
    list(REMOVE_DUPLICATES may_use)
    set(AREA ${area})
    set(SOURCE_ROOT ${KA_SOURCE_ROOT})
    set(MAY_USE ${may_use})
    set(FILES ${A_FILES})
    include(${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake)
    # The same check before each build, reading the lists from a file written here.
    set(lists ${CMAKE_CURRENT_BINARY_DIR}/${target}_layering.cmake)
    file(CONFIGURE OUTPUT ${lists} CONTENT "set(AREA \"${area}\")
set(SOURCE_ROOT \"${KA_SOURCE_ROOT}\")
set(MAY_USE \"${may_use}\")
set(FILES \"${A_FILES}\")
")
    add_custom_target(${target}_layering_check
        COMMAND ${CMAKE_COMMAND} -DLISTS=${lists}
                -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
        COMMENT "Checking ${target} against its declared dependencies" VERBATIM)
    add_dependencies(${target} ${target}_layering_check)
endfunction()

# The files of a library are compiled KA_LIBRARY_UNITY_BATCH at a time (1: each alone): most of
# a file's compile is the parsing of the headers it shares with the library's other files and
# the templates they instantiate again. File-local names of one library's files must therefore
# differ from each other.
set(KA_LIBRARY_UNITY_BATCH 8 CACHE STRING "Library files compiled as one unit (1: each alone)")
function(_ka_library_unity target)
    if(KA_LIBRARY_UNITY_BATCH GREATER 1)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${KA_LIBRARY_UNITY_BATCH})
        # A file included into a unit counts as a header for GCC (see ka_test_executable).
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
        endif()
    endif()
endfunction()

# ka_core_library(<target> SOURCES f... [SUBDIRS d...] [DEPS t...])
# A library of the core: it may link wxBase and non-GUI libraries only. Including a header of
# the toolkit's GUI part is a build error (checked by ka_check_core_includes before compiling).
function(ka_core_library target)
    cmake_parse_arguments(A "" "" "SOURCES;SUBDIRS;DEPS" ${ARGN})
    _ka_listed_sources(srcs SOURCES ${A_SOURCES} SUBDIRS ${A_SUBDIRS})
    add_library(${target} STATIC ${srcs})
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
    target_include_directories(${target} PUBLIC ${KA_SOURCE_ROOT})
    target_compile_options(${target} PRIVATE ${KA_WARNINGS})
    target_compile_definitions(${target} PRIVATE wxUSE_GUI=0)
    target_link_libraries(${target} PUBLIC ka_wxbase ${A_DEPS})
    set_property(GLOBAL APPEND PROPERTY KA_CORE_TARGETS ${target})
    _ka_library_unity(${target})
    add_custom_command(TARGET ${target} PRE_BUILD
        COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_CURRENT_SOURCE_DIR}
                -DALLOWLIST=${PROJECT_SOURCE_DIR}/cmake/wxbase-headers.txt
                -P ${PROJECT_SOURCE_DIR}/cmake/CheckCoreIncludes.cmake
        VERBATIM)
    add_custom_target(${target}_include_check
        COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_CURRENT_SOURCE_DIR}
                -DALLOWLIST=${PROJECT_SOURCE_DIR}/cmake/wxbase-headers.txt
                -P ${PROJECT_SOURCE_DIR}/cmake/CheckCoreIncludes.cmake
        COMMENT "Checking ${target} for toolkit GUI headers" VERBATIM)
    add_dependencies(${target} ${target}_include_check)
    cmake_path(RELATIVE_PATH CMAKE_CURRENT_SOURCE_DIR BASE_DIRECTORY ${KA_SOURCE_ROOT}
        OUTPUT_VARIABLE area)
    ka_check_layering(${target} ${area} FILES ${srcs} DEPS ${A_DEPS})
endfunction()

# ka_gui_library(<target> SOURCES f... [SUBDIRS d...] [DEPS t...]): a library of the GUI layer.
function(ka_gui_library target)
    cmake_parse_arguments(A "" "" "SOURCES;SUBDIRS;DEPS" ${ARGN})
    _ka_listed_sources(srcs SOURCES ${A_SOURCES} SUBDIRS ${A_SUBDIRS})
    add_library(${target} STATIC ${srcs})
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
    target_include_directories(${target} PUBLIC ${KA_SOURCE_ROOT})
    target_compile_options(${target} PRIVATE ${KA_WARNINGS})
    target_link_libraries(${target} PUBLIC ka_wxgui ${A_DEPS})
    _ka_library_unity(${target})
    cmake_path(RELATIVE_PATH CMAKE_CURRENT_SOURCE_DIR BASE_DIRECTORY ${KA_SOURCE_ROOT}
        OUTPUT_VARIABLE area)
    ka_check_layering(${target} ${area} FILES ${srcs} DEPS ${A_DEPS})
endfunction()

# ka_test_paths(<target> [CHECKOUT NAME=path...] [BUILD NAME=path...] [PROJTOOL NAME])
# Path macros for a test or benchmark target. Each NAME expands to a std::string: the checkout's
# root (CHECKOUT) or the build folder (BUILD) joined with the relative path; PROJTOOL names the
# macro of the projtool program (built before the target). The absolute paths live in one
# generated source only (tests/common/test_paths.h), never in the target's compile commands,
# so the compiler cache serves the target's objects to clones in other folders.
function(ka_test_paths target)
    cmake_parse_arguments(A "" "PROJTOOL" "CHECKOUT;BUILD" ${ARGN})
    set(defs)
    foreach(kind CHECKOUT BUILD)
        if(kind STREQUAL "CHECKOUT")
            set(call checkoutPath)
        else()
            set(call buildPath)
        endif()
        foreach(pair ${A_${kind}})
            if(NOT pair MATCHES "^([A-Z0-9_]+)=(.*)$")
                message(FATAL_ERROR "ka_test_paths: ${pair} is not NAME=relative/path")
            endif()
            list(APPEND defs "${CMAKE_MATCH_1}=::katest::${call}(\"${CMAKE_MATCH_2}\")")
        endforeach()
    endforeach()
    if(A_PROJTOOL)
        list(APPEND defs "${A_PROJTOOL}=::katest::projtoolPath()")
        add_dependencies(${target} projtool)
    endif()
    target_compile_definitions(${target} PRIVATE ${defs})
    target_link_libraries(${target} PRIVATE ka_test_paths)
endfunction()

# ka_hang_report_within_timeout(<test>...)
# Tells the test programs a test runs (directly or through a wrapper script) its ctest time
# limit (the TIMEOUT it was given, as KA_TEST_TIME_LIMIT), so that their hang report
# (tests/common/hang_report.h) comes, and ends the process, before ctest ends it without one.
# Tests without a TIMEOUT have the test script's limit, which it exports itself.
function(ka_hang_report_within_timeout)
    foreach(test IN LISTS ARGN)
        get_test_property(${test} TIMEOUT seconds)
        if(NOT seconds)
            message(FATAL_ERROR "ka_hang_report_within_timeout: ${test} has no TIMEOUT")
        endif()
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
            KA_TEST_TIME_LIMIT=set:${seconds})
    endforeach()
endfunction()

# ka_test_executable(<area> [GUI] [THREADS filter] [WIRING commands|model]
#                    [PCH core|base|gui|none] SOURCES f... [SUBDIRS d...] [DEPS t...])
# One GoogleTest executable per area, built from its listed files plus the shared test main,
# which gives every test process its own HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME.
# Core tests run with DISPLAY unset; GUI tests expect a display (the test script gives each one
# of its pool, see KA_TEST_DISPLAY_PROPERTIES; run by hand, ctest runs under xvfb-run).
# Every test gets the area as its label. THREADS names, as a GoogleTest filter ("Suite.*:Other.Name",
# or "*" for the whole area), the tests that start threads: their label is "<area>-threads"
# instead (one label: discovered tests take no list of labels), which `ctest -L <area>` still
# selects and `ctest -L threads` selects alone; the test script runs those under
# ThreadSanitizer. A new test that starts threads belongs there.
# Each file is compiled with the precompiled header of its kind (tests/CMakeLists.txt): "gui" for
# GUI tests, "core" for the others. "base" serves core tests that link no library using the
# archive or stream libraries (their definitions differ), "none" builds without one. The
# compiler names a mismatch ("...gch: not used because `X' not defined"): then pick the kind
# whose definitions the executable shares. GCC 12 now and then reports a false out-of-bounds copy
# inside the standard library (-Warray-bounds) for a file that uses a precompiled header and not
# without one: such a file gets the source property SKIP_PRECOMPILE_HEADERS in its area's
# CMakeLists.txt, with the reason.
function(ka_test_executable area)
    cmake_parse_arguments(A "GUI" "THREADS;WIRING;PCH" "SOURCES;SUBDIRS;DEPS" ${ARGN})
    _ka_listed_sources(srcs SOURCES ${A_SOURCES} SUBDIRS ${A_SUBDIRS})
    set(exe ${area}_tests)
    add_executable(${exe} ${srcs} ${KA_TEST_ROOT}/common/test_main.cpp)
    target_compile_options(${exe} PRIVATE ${KA_WARNINGS})
    target_include_directories(${exe} PRIVATE ${KA_TEST_ROOT})
    ka_test_paths(${exe} CHECKOUT KA_TEST_DATA_DIR=tests/data)
    target_link_libraries(${exe} PRIVATE ka_test_main ${A_DEPS} GTest::gmock)
    # What the shared main wires in before the tests, as the program's start-up does: "commands"
    # (the command layer's project hooks) or "model" (projects without command stacks).
    if(A_WIRING STREQUAL "commands")
        target_compile_definitions(${exe} PRIVATE KA_TEST_WIRING_COMMANDS=1)
        target_link_libraries(${exe} PRIVATE ka_commands)
    elseif(A_WIRING STREQUAL "model")
        target_compile_definitions(${exe} PRIVATE KA_TEST_WIRING_MODEL=1)
        target_link_libraries(${exe} PRIVATE ka_data)
    elseif(A_WIRING)
        message(FATAL_ERROR "ka_test_executable: unknown WIRING ${A_WIRING}")
    endif()
    if(A_GUI)
        # GUI tests run inside a test application with an active event loop (see
        # tests/common/gui_test_app.h).
        target_compile_definitions(${exe} PRIVATE KA_GUI_TEST=1)
        target_link_libraries(${exe} PRIVATE ka_gui_test_support)
        # A window test has a display to itself (focus, pointer, keyboard, clipboard): the
        # shared one, one test at a time, or one of the pool's.
        set(properties LABELS ${area} ${KA_TEST_DISPLAY_PROPERTIES})
        set(thread_properties LABELS ${area}-threads ${KA_TEST_DISPLAY_PROPERTIES})
    else()
        target_compile_definitions(${exe} PRIVATE KA_CORE_TEST=1 wxUSE_GUI=0)
        set(properties LABELS ${area})
        set(thread_properties LABELS ${area}-threads)
    endif()
    if(NOT A_PCH)
        if(A_GUI)
            set(A_PCH gui)
        else()
            set(A_PCH core)
        endif()
    endif()
    if(NOT A_PCH STREQUAL "none")
        target_precompile_headers(${exe} REUSE_FROM ka_${A_PCH}_test_pch)
    endif()
    # The test files are compiled KA_TEST_UNITY_BATCH at a time: most of a test file's compile
    # is the toolkit's, the standard library's and GoogleTest's templates it instantiates again.
    # A file that keeps out of the precompiled header keeps out of the batches as well (its
    # area sets SKIP_UNITY_BUILD_INCLUSION beside SKIP_PRECOMPILE_HEADERS).
    if(KA_TEST_UNITY_BATCH GREATER 1)
        set_target_properties(${exe} PROPERTIES UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${KA_TEST_UNITY_BATCH})
        # GCC takes a test file included into a unit for a header and warns that its fixtures,
        # in the file's anonymous namespace, are bases of the tests' classes.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${exe} PRIVATE -Wno-subobject-linkage)
        endif()
        set_source_files_properties(${KA_TEST_ROOT}/common/test_main.cpp
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
    # Parameterised tests are named by their index or name generator, never by the bytes of
    # their parameter (which carry heap addresses).
    if(NOT A_THREADS)
        gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
            PROPERTIES ${properties})
    elseif(A_THREADS STREQUAL "*")
        gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
            PROPERTIES ${thread_properties})
    else()
        # Two listings of one executable: the threaded tests, and all the others.
        gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
            TEST_FILTER "${A_THREADS}"
            PROPERTIES ${thread_properties})
        gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
            TEST_FILTER "-${A_THREADS}"
            PROPERTIES ${properties})
    endif()
endfunction()
