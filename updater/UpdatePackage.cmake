# cmake -DBIN_DIR=<program folder> -DOUT_DIR=<folder> -DVERSION=<x.y> -DINFO=<notes> -DZIP_TOOL=<updatezip>
#       -DFILE_LISTS=<file> | -DLIBRARIES=<liba.so|libb.so|...> -DPLUGINS=<plugins/liba.so|...>
#       -P UpdatePackage.cmake
#
# The libraries and plug-ins are the lists given (FILE_LISTS: a file that sets LIBRARIES and PLUGINS, as the build
# writes it), never what else lies in the program folder: a package does not depend on what was built before, and a
# listed file that is missing fails the packaging.
# Makes from the program folder one archive per package ("HalvaneKal": the client with its libraries and
# plug-in list; "halvaneKalUpdater2.0": the updater; one per plug-in, named after it), the whole-application
# archive "halvaneKal.zip" with all of them, and "updateConfig.json" describing them with their MD5 and SHA-256.
# The program's own files of config/ go with the package of the desk that reads them; the rest of config/
# (config.ini, the user's algo parameters and files), the user's folders log and download, and the build's own tools
# never go in. The archives come from the
# updatezip program (fixed entry times and modes, no owners): the same files give the same archive, so a package
# whose files did not change keeps its digest and is not offered again.
if(FILE_LISTS)
    include(${FILE_LISTS})
endif()
foreach(var BIN_DIR OUT_DIR VERSION ZIP_TOOL LIBRARIES PLUGINS)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()
if(NOT VERSION MATCHES "^[0-9]+(\\.[0-9]+)*$")
    message(FATAL_ERROR "VERSION ${VERSION} is not a dotted version")
endif()

get_filename_component(BIN_DIR ${BIN_DIR} ABSOLUTE)
get_filename_component(OUT_DIR ${OUT_DIR} ABSOLUTE)
file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR})

string(REPLACE "|" ";" _libraries "${LIBRARIES}")
string(REPLACE "|" ";" _plugins "${PLUGINS}")
list(SORT _libraries)
list(SORT _plugins)
# The program's own files of config/, by the package that ships them.
set(_config_Algodesk config/portfolioInfo.csv config/portfolioTrade.csv)
set(_packages HalvaneKal halvaneKalUpdater2.0)
set(_files_HalvaneKal HalvaneKal pluginlist.json ${_libraries})
set(_files_halvaneKalUpdater2.0 halvaneKalUpdater2.0)
foreach(_plugin IN LISTS _plugins)
    get_filename_component(_name ${_plugin} NAME_WE)
    string(REGEX REPLACE "^lib" "" _name ${_name})
    list(APPEND _packages ${_name})
    set(_files_${_name} ${_plugin} ${_config_${_name}})
endforeach()

function(make_archive archive)
    foreach(_file IN LISTS ARGN)
        if(NOT EXISTS ${BIN_DIR}/${_file})
            message(FATAL_ERROR "${BIN_DIR}/${_file} is missing: build the program first")
        endif()
    endforeach()
    execute_process(COMMAND ${ZIP_TOOL} ${archive} ${BIN_DIR} ${ARGN} RESULT_VARIABLE _result)
    if(NOT _result EQUAL 0)
        message(FATAL_ERROR "cannot write ${archive}")
    endif()
endfunction()

# JSON text of a string value (the notes may hold quotes or backslashes).
function(json_string out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(_all_files)
set(_parts)
foreach(_package IN LISTS _packages)
    make_archive(${OUT_DIR}/${_package}.zip ${_files_${_package}})
    list(APPEND _all_files ${_files_${_package}})
    file(MD5 ${OUT_DIR}/${_package}.zip _md5)
    file(SHA256 ${OUT_DIR}/${_package}.zip _sha)
    string(TOUPPER ${_md5} _md5)
    list(APPEND _parts "    \"${_package}\": {\"MD5\": \"${_md5}\", \"SHA256\": \"${_sha}\", \"download-url\": \"/${_package}.zip\"}")
endforeach()
make_archive(${OUT_DIR}/halvaneKal.zip ${_all_files})
file(MD5 ${OUT_DIR}/halvaneKal.zip _app_md5)
file(SHA256 ${OUT_DIR}/halvaneKal.zip _app_sha)
string(TOUPPER ${_app_md5} _app_md5)

json_string(_info "${INFO}")
string(REPLACE ";" ",\n" _parts_text "${_parts}")
file(WRITE ${OUT_DIR}/updateConfig.json "{
  \"all\": {
    \"latest_version\": \"${VERSION}\",
    \"update_available\": true,
    \"update_all\": false,
    \"application_url\": \"/halvaneKal.zip\",
    \"application_MD5\": \"${_app_md5}\",
    \"application_SHA256\": \"${_app_sha}\",
    \"update_info\": ${_info}
  },
  \"part\": {
${_parts_text}
  }
}
")
message(STATUS "update packages of ${VERSION} in ${OUT_DIR}")
