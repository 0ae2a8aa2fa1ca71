# Small helpers so that adding a unit takes three lines.

# Warnings are errors for our own code only; generated sources (protoc) are compiled elsewhere.
function(vex_set_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# vex_add_library(<name> SHARED|STATIC|OBJECT|INTERFACE <sources...>)
# The folder itself is the public include directory; Qt's moc and rcc run on the sources.
function(vex_add_library name type)
    add_library(${name} ${type} ${ARGN})
    if(type STREQUAL "INTERFACE")
        target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
        return()
    endif()
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    vex_set_warnings(${name})
    if(type STREQUAL "SHARED")
        # A library's calls into its own functions bind to them when it is linked, not by a symbol look-up
        # through every loaded library at start.
        target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
    endif()
endfunction()

# vex_add_plugin(<name> <sources...>): a Qt plug-in in bin/plugins with hidden symbols.
function(vex_add_plugin name)
    add_library(${name} MODULE ${ARGN})
    set_target_properties(${name} PROPERTIES
        AUTOMOC ON AUTORCC ON AUTOUIC ON
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/plugins)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    vex_set_warnings(${name})
    set_property(GLOBAL APPEND PROPERTY VEX_PLUGIN_TARGETS ${name})
endfunction()

# Programs and tests keep OpenSSL's state until the process ends (libs/opensslexit).
function(_vex_keep_openssl name)
    target_link_libraries(${name} PRIVATE $<TARGET_NAME_IF_EXISTS:vexopensslexit>)
endfunction()

# vex_add_program(<name> <sources...>)
function(vex_add_program name)
    add_executable(${name} ${ARGN})
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON AUTOUIC ON)
    vex_set_warnings(${name})
    _vex_keep_openssl(${name})
endfunction()

# The one bound of a whole test program, in seconds: it only ends a run that is stuck, so it is far past what
# load makes of the longest program; QtTest's own bound of one test function is set to the same. The bound of a
# wait inside a test is in tests/support/WaitBound.h.
set(VEX_TEST_PROGRAM_BOUND 1200)

# vex_add_test(<name> SOURCES <files...> LIBS <targets...>)
# Qt Test program registered with ctest; widgets run on the offscreen platform. Every source sees
# tests/support/QtTryBound.h first, so that QtTest's waits take the tests' one bound.
function(vex_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
    target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/QtTryBound.h)
    vex_set_warnings(${name})
    _vex_keep_openssl(${name})
    add_test(NAME ${name} COMMAND ${name})
    math(EXPR _function_bound_ms "${VEX_TEST_PROGRAM_BOUND} * 1000")
    set_tests_properties(${name} PROPERTIES TIMEOUT ${VEX_TEST_PROGRAM_BOUND}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=${_function_bound_ms};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# vex_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
function(vex_add_benchmark name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests/support)
    vex_set_warnings(${name})
endfunction()

# vex_add_subfolders(): adds every direct subfolder that has a CMakeLists.txt (test peers, test suites).
macro(vex_add_subfolders)
    file(GLOB _vex_subfolders LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(_vex_dir IN LISTS _vex_subfolders)
        if(IS_DIRECTORY ${_vex_dir} AND EXISTS ${_vex_dir}/CMakeLists.txt)
            add_subdirectory(${_vex_dir})
        endif()
    endforeach()
endmacro()
