# Fails when a source of hvtradeapi prints a whole message: the text forms of the runtime show every field,
# and the login, fund-account and check requests, the login reply and every order push carry passwords.
# Log lines name fields one by one instead.
cmake_minimum_required(VERSION 3.16)
file(GLOB_RECURSE _sources LIST_DIRECTORIES false "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.cc" "${SOURCE_DIR}/*.h")
set(_hits)
foreach(_file IN LISTS _sources)
    file(STRINGS "${_file}" _lines REGEX "DebugString|TextFormat|MessageToJsonString|PrintToString")
    foreach(_line IN LISTS _lines)
        list(APPEND _hits "${_file}: ${_line}")
    endforeach()
endforeach()
if(_hits)
    list(JOIN _hits "\n  " _text)
    message(FATAL_ERROR "whole messages printed:\n  ${_text}")
endif()
list(LENGTH _sources _count)
message(STATUS "${_count} sources of hvtradeapi print no whole message")
