# Fails when a source file of an area includes a header of another area that the area does not
# declare among the targets it may use (its DEPS). Run at configure time for every area and
# again before each build of the area's library, so that a new include is caught at once.
# Usage: cmake -DLISTS=<file setting AREA, SOURCE_ROOT, MAY_USE, FILES> -P CheckLayering.cmake,
# or include() it with those variables set.
if(DEFINED LISTS)
    include(${LISTS})
endif()
# Areas are the folders below SOURCE_ROOT; a sub-folder with a CMakeLists.txt of its own (such
# as import/rtf) is an area of its own.
file(GLOB _ka_entries LIST_DIRECTORIES true RELATIVE ${SOURCE_ROOT} ${SOURCE_ROOT}/*)
set(_ka_areas "")
foreach(_ka_entry ${_ka_entries})
    if(IS_DIRECTORY ${SOURCE_ROOT}/${_ka_entry})
        list(APPEND _ka_areas ${_ka_entry})
    endif()
endforeach()
set(_ka_bad "")
foreach(_ka_file ${FILES})
    file(STRINGS ${_ka_file} _ka_lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
    foreach(_ka_line ${_ka_lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" _ka_path
            "${_ka_line}")
        string(REGEX REPLACE "/.*" "" _ka_used "${_ka_path}")
        list(FIND _ka_areas "${_ka_used}" _ka_is_area)
        if(_ka_is_area EQUAL -1)
            continue()
        endif()
        # A header in a sub-area (import/rtf/X.h) belongs to that sub-area.
        if(_ka_path MATCHES "^([A-Za-z0-9_]+/[A-Za-z0-9_]+)/")
            set(_ka_sub ${CMAKE_MATCH_1})
            if(EXISTS ${SOURCE_ROOT}/${_ka_sub}/CMakeLists.txt)
                set(_ka_used ${_ka_sub})
            endif()
        endif()
        if(_ka_used STREQUAL AREA)
            continue()
        endif()
        list(FIND MAY_USE "${_ka_used}" _ka_allowed)
        if(_ka_allowed EQUAL -1)
            string(APPEND _ka_bad "  ${_ka_file}: \"${_ka_path}\"\n")
        endif()
    endforeach()
endforeach()
if(_ka_bad)
    string(REPLACE ";" ", " _ka_declared "${MAY_USE}")
    message(FATAL_ERROR "src/${AREA} includes areas it does not declare (it may use: "
        "${_ka_declared}). Add the area's target to DEPS in src/${AREA}/CMakeLists.txt (and to "
        "its \"May use\" comment) if the dependency is intended:\n${_ka_bad}")
endif()
