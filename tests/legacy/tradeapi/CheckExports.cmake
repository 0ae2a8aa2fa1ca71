# Fails when the library exports a symbol of its schemas: a generated message class, a default instance or a
# descriptor table. Those must stay private so that another library compiled from schemas of the same names
# can share the caller's process.
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY}
    OUTPUT_VARIABLE _symbols RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" _symbols "${_symbols}")
set(_leaks)
foreach(_line IN LISTS _symbols)
    if(_line MATCHES "com::halvanesec|descriptor_table_|TableStruct_|_default_instance_")
        list(APPEND _leaks "${_line}")
    endif()
endforeach()
if(_leaks)
    list(JOIN _leaks "\n  " _text)
    message(FATAL_ERROR "exported schema symbols:\n  ${_text}")
endif()
message(STATUS "no schema symbol exported by ${LIBRARY}")
