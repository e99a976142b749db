# Third-party libraries, wrapped in interface targets so areas link them by one name.
# ka_wxbase: the toolkit's base library (core targets); ka_wxgui: the GUI libraries.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)

find_program(WX_CONFIG NAMES wx-config REQUIRED)
function(_ka_wx_config out)
    execute_process(COMMAND ${WX_CONFIG} ${ARGN} OUTPUT_VARIABLE v
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(v UNIX_COMMAND "${v}")
    set(${out} ${v} PARENT_SCOPE)
endfunction()

_ka_wx_config(WXBASE_CXXFLAGS --cxxflags base)
# wxUSE_GUI=0 is set by each core target itself (ka_core_library, core test executables), so
# that GUI targets linking a core library do not inherit it.
list(REMOVE_ITEM WXBASE_CXXFLAGS -DwxUSE_GUI=0)
_ka_wx_config(WXBASE_LIBS --libs base)
add_library(ka_wxbase INTERFACE)
target_compile_options(ka_wxbase INTERFACE ${WXBASE_CXXFLAGS})
target_link_libraries(ka_wxbase INTERFACE ${WXBASE_LIBS} Threads::Threads)

if(KA_BUILD_GUI)
    _ka_wx_config(WXGUI_CXXFLAGS --cxxflags)
    _ka_wx_config(WXGUI_LIBS --libs std)
    add_library(ka_wxgui INTERFACE)
    target_compile_options(ka_wxgui INTERFACE ${WXGUI_CXXFLAGS})
    target_link_libraries(ka_wxgui INTERFACE ${WXGUI_LIBS} Threads::Threads)
endif()

# Boost: header-only parts plus regex (with ICU, for patterns over UTF-16 text).
find_package(Boost 1.74 REQUIRED COMPONENTS regex)
# Boost's own headers still include some of its headers that it has since deprecated (regex and
# geometry reach boost/detail/no_exceptions_support.hpp), and each such include prints a note in
# every file that includes them. None of those includes is ours, so the notes only bury the build
# log's real messages.
add_compile_definitions(BOOST_ALLOW_DEPRECATED_HEADERS)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
add_library(ka_boost_regex INTERFACE)
target_link_libraries(ka_boost_regex INTERFACE Boost::regex PkgConfig::ICU)

# Stack traces for logged exceptions: Boost.Stacktrace (header-only). Preferred backend: the
# compiler's static libbacktrace, which reads the program's own debug information in-process
# (function names with file and line, no helper process, no extra runtime library). Without it,
# the addr2line backend (binutils) is used.
add_library(ka_stacktrace INTERFACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libbacktrace.a
    OUTPUT_VARIABLE KA_LIBBACKTRACE OUTPUT_STRIP_TRAILING_WHITESPACE)
if(IS_ABSOLUTE "${KA_LIBBACKTRACE}" AND EXISTS "${KA_LIBBACKTRACE}")
    target_compile_definitions(ka_stacktrace INTERFACE BOOST_STACKTRACE_USE_BACKTRACE)
    target_link_libraries(ka_stacktrace INTERFACE Boost::headers ${KA_LIBBACKTRACE} ${CMAKE_DL_LIBS})
else()
    target_compile_definitions(ka_stacktrace INTERFACE BOOST_STACKTRACE_USE_ADDR2LINE)
    target_link_libraries(ka_stacktrace INTERFACE Boost::headers ${CMAKE_DL_LIBS})
endif()

# Boost.Iostreams: the filtering streams of the file writers and readers.
find_package(Boost 1.74 REQUIRED COMPONENTS iostreams)
add_library(ka_boost_iostreams INTERFACE)
target_link_libraries(ka_boost_iostreams INTERFACE Boost::iostreams)

# jansson: JSON values, files and strings.
pkg_check_modules(JANSSON REQUIRED IMPORTED_TARGET jansson)
add_library(ka_jansson INTERFACE)
target_link_libraries(ka_jansson INTERFACE PkgConfig::JANSSON)

# Xerces-C: the validating XML parser (project files, exchange formats, error handler).
pkg_check_modules(XERCES REQUIRED IMPORTED_TARGET xerces-c)
add_library(ka_xerces INTERFACE)
target_link_libraries(ka_xerces INTERFACE PkgConfig::XERCES)

# Crypto++: hashes, symmetric encryption, elliptic-curve keys of the online service.
pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
add_library(ka_cryptopp INTERFACE)
target_link_libraries(ka_cryptopp INTERFACE PkgConfig::CRYPTOPP)

# utfcpp: validating conversions between UTF-8, UTF-16 and UTF-32 (header-only).
find_path(UTFCPP_INCLUDE_DIR utf8.h PATH_SUFFIXES utf8cpp REQUIRED)
add_library(ka_utfcpp INTERFACE)
target_include_directories(ka_utfcpp INTERFACE ${UTFCPP_INCLUDE_DIR})

# POCO Zip: the ZIP archives of the exchange formats (REFI-QDA, DOCX).
find_package(Poco 1.11 REQUIRED COMPONENTS Foundation Zip)
add_library(ka_poco_zip INTERFACE)
target_link_libraries(ka_poco_zip INTERFACE Poco::Zip Poco::Foundation)

# POCO NetSSL: the HTTPS client of the online services (OpenSSL underneath, certificates
# verified against the system's authorities).
find_package(Poco 1.11 REQUIRED COMPONENTS Net NetSSL Crypto)
add_library(ka_poco_netssl INTERFACE)
target_link_libraries(ka_poco_netssl INTERFACE Poco::NetSSL Poco::Net Poco::Crypto
    Poco::Foundation)

# zlib: CRC-32 checksums combined from the checksums of their pieces.
find_package(ZLIB REQUIRED)
add_library(ka_zlib INTERFACE)
target_link_libraries(ka_zlib INTERFACE ZLIB::ZLIB)

# tinyxml2: building and printing XML documents (writers).
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
add_library(ka_tinyxml2 INTERFACE)
target_link_libraries(ka_tinyxml2 INTERFACE PkgConfig::TINYXML2)

# libxlsxwriter: the XLSX workbooks of the code table export.
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
add_library(ka_xlsxwriter INTERFACE)
target_link_libraries(ka_xlsxwriter INTERFACE PkgConfig::XLSXWRITER)
