# Helpers that every area's CMakeLists.txt uses: core libraries, GUI libraries, test executables.
#
# Sources are picked up from the area's own folder (not recursively; an area with sub-folders
# names them in SUBDIRS), so adding a file needs no edit of the CMakeLists.

set(KA_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/src)
set(KA_TEST_ROOT ${PROJECT_SOURCE_DIR}/tests)

set(KA_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(KA_WERROR)
    list(APPEND KA_WARNINGS -Werror)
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

function(_ka_collect_sources out dir)
    set(result)
    foreach(sub "" ${ARGN})
        file(GLOB found CONFIGURE_DEPENDS
            ${dir}/${sub}/*.cpp ${dir}/${sub}/*.h)
        list(APPEND result ${found})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# ka_core_library(<target> [SUBDIRS d...] [DEPS t...])
# A library of the core: it may link wxBase and non-GUI libraries only. Including a header of
# the toolkit's GUI part is a build error (checked by ka_check_core_includes before compiling).
function(ka_core_library target)
    cmake_parse_arguments(A "" "" "SUBDIRS;DEPS" ${ARGN})
    _ka_collect_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR} ${A_SUBDIRS})
    add_library(${target} STATIC ${srcs})
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
    target_include_directories(${target} PUBLIC ${KA_SOURCE_ROOT})
    target_compile_options(${target} PRIVATE ${KA_WARNINGS})
    target_compile_definitions(${target} PRIVATE wxUSE_GUI=0)
    target_link_libraries(${target} PUBLIC ka_wxbase ${A_DEPS})
    set_property(GLOBAL APPEND PROPERTY KA_CORE_TARGETS ${target})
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
endfunction()

# ka_gui_library(<target> [SUBDIRS d...] [DEPS t...]): a library of the GUI layer.
function(ka_gui_library target)
    cmake_parse_arguments(A "" "" "SUBDIRS;DEPS" ${ARGN})
    _ka_collect_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR} ${A_SUBDIRS})
    add_library(${target} STATIC ${srcs})
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
    target_include_directories(${target} PUBLIC ${KA_SOURCE_ROOT})
    target_compile_options(${target} PRIVATE ${KA_WARNINGS})
    target_link_libraries(${target} PUBLIC ka_wxgui ${A_DEPS})
endfunction()

# ka_test_executable(<area> [GUI] [SUBDIRS d...] [DEPS t...])
# One GoogleTest executable per area, built from tests/<area>/*.cpp plus the shared test main,
# which gives every test process its own HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME.
# Core tests run with DISPLAY unset; GUI tests expect a display (the test script runs ctest
# under xvfb-run).
function(ka_test_executable area)
    cmake_parse_arguments(A "GUI" "" "SUBDIRS;DEPS" ${ARGN})
    _ka_collect_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR} ${A_SUBDIRS})
    set(exe ${area}_tests)
    add_executable(${exe} ${srcs} ${KA_TEST_ROOT}/common/test_main.cpp)
    target_compile_options(${exe} PRIVATE ${KA_WARNINGS})
    target_include_directories(${exe} PRIVATE ${KA_TEST_ROOT})
    target_compile_definitions(${exe} PRIVATE KA_TEST_DATA_DIR="${KA_TEST_ROOT}/data")
    target_link_libraries(${exe} PRIVATE ka_test_main ${A_DEPS} GTest::gmock)
    if(A_GUI)
        # GUI tests run inside a test application with an active event loop (see
        # tests/common/gui_test_app.h).
        target_compile_definitions(${exe} PRIVATE KA_GUI_TEST=1)
        target_link_libraries(${exe} PRIVATE ka_gui_test_support)
    else()
        target_compile_definitions(${exe} PRIVATE KA_CORE_TEST=1 wxUSE_GUI=0)
    endif()
    if(A_GUI)
        # GUI test processes share one virtual display (focus, pointer, keyboard): one at a time.
        gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST
            PROPERTIES LABELS ${area} RESOURCE_LOCK ka_display)
    else()
        gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${area})
    endif()
endfunction()
