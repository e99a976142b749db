# Fails when a file of a core library includes a toolkit header outside the base library.
# Usage: cmake -DDIR=<folder> -DALLOWLIST=<file> -P CheckCoreIncludes.cmake
file(STRINGS ${ALLOWLIST} allowed REGEX "^wx/")
file(GLOB_RECURSE files ${DIR}/*.h ${DIR}/*.cpp)
set(bad "")
foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]wx/")
    foreach(line ${lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
        list(FIND allowed "${header}" idx)
        if(idx EQUAL -1)
            string(APPEND bad "  ${f}: ${header}\n")
        endif()
    endforeach()
endforeach()
if(bad)
    message(FATAL_ERROR "Core code includes toolkit headers outside wxBase "
        "(allowed ones are listed in cmake/wxbase-headers.txt):\n${bad}")
endif()
