# cmake -DSCRIPT=<UpdatePackage.cmake> -DZIP_TOOL=<updatezip> -DWORK=<folder> -P tst_updatepackage.cmake
#
# Packages a small program folder again and again: files that did not change keep their archive's bytes, whatever
# happened to their times or their group and other permission bits; a changed file changes its own package's
# digest and the whole application's, and no other.
cmake_minimum_required(VERSION 3.20)
foreach(var SCRIPT ZIP_TOOL WORK)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()
string(RANDOM LENGTH 8 _run)
set(WORK ${WORK}/${_run})
set(BIN ${WORK}/bin)
file(REMOVE_RECURSE ${WORK})

set(_programs HalvaneKal halvaneKalUpdater2.0)
set(_files pluginlist.json libvexbase.so libvexmsg.so.1 plugins/libquickorder.so plugins/libfundsdesk.so
    plugins/libAlgodesk.so config/portfolioInfo.csv config/portfolioTrade.csv)
# The user's files beside the program's own in config/: never packaged.
set(_user_files config/config.ini config/Algo/demo.json config/mybasket.csv)
# Left in the folder by an older build or another target: not on the lists, never packaged.
set(_stray_files libstale.so libvexmsg.so.0 plugins/libstale.so)
set(_libraries "libvexbase.so|libvexmsg.so.1")
set(_plugins "plugins/libquickorder.so|plugins/libfundsdesk.so|plugins/libAlgodesk.so")
foreach(_file IN LISTS _programs _files _user_files _stray_files)
    file(WRITE ${BIN}/${_file} "contents of ${_file}\n")
endforeach()
foreach(_file IN LISTS _files)
    file(CHMOD ${BIN}/${_file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
foreach(_file IN LISTS _programs)
    file(CHMOD ${BIN}/${_file} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
endforeach()

function(package_result out result libraries)
    execute_process(COMMAND ${CMAKE_COMMAND} -DBIN_DIR=${BIN} -DOUT_DIR=${out} -DVERSION=2.0 -DINFO=notes
        -DZIP_TOOL=${ZIP_TOOL} -DLIBRARIES=${libraries} -DPLUGINS=${_plugins} -P ${SCRIPT}
        RESULT_VARIABLE _result OUTPUT_QUIET ERROR_VARIABLE _error)
    set(${result} ${_result} PARENT_SCOPE)
    set(${result}_error "${_error}" PARENT_SCOPE)
endfunction()

function(package out)
    package_result(${out} _result "${_libraries}")
    if(NOT _result EQUAL 0)
        message(FATAL_ERROR "packaging into ${out} failed: ${_result_error}")
    endif()
endfunction()

# "<archive>=<SHA-256>" of every archive of a packaging, and the description's text.
function(digests out folder)
    file(GLOB _archives RELATIVE ${folder} ${folder}/*.zip)
    list(SORT _archives)
    set(_list)
    foreach(_archive IN LISTS _archives)
        file(SHA256 ${folder}/${_archive} _sha)
        list(APPEND _list "${_archive}=${_sha}")
    endforeach()
    file(READ ${folder}/updateConfig.json _description)
    set(${out} "${_list}" PARENT_SCOPE)
    set(${out}_description "${_description}" PARENT_SCOPE)
endfunction()

function(expect_same what a b)
    if(NOT "${a}" STREQUAL "${b}")
        message(FATAL_ERROR "${what}:\n  ${a}\nand\n  ${b}")
    endif()
endfunction()

package(${WORK}/first)
digests(first ${WORK}/first)
list(LENGTH first _count)
if(NOT _count EQUAL 6) # the client, the updater, three plug-ins, the whole application
    message(FATAL_ERROR "expected 6 archives, got ${first}")
endif()

# The same files, other times and looser group and other bits: the same archives, the same description.
execute_process(COMMAND touch -d "2011-02-03 04:05:06" ${BIN}/HalvaneKal ${BIN}/libvexbase.so
    ${BIN}/plugins/libquickorder.so RESULT_VARIABLE _touched)
if(NOT _touched EQUAL 0)
    message(FATAL_ERROR "cannot change the files' times")
endif()
file(CHMOD ${BIN}/libvexmsg.so.1 PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ GROUP_WRITE WORLD_READ WORLD_WRITE)
file(CHMOD ${BIN}/halvaneKalUpdater2.0 PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE WORLD_EXECUTE)
package(${WORK}/second)
digests(second ${WORK}/second)
expect_same("archives of unchanged files differ" "${first}" "${second}")
expect_same("descriptions of unchanged files differ" "${first_description}" "${second_description}")

# One plug-in changed: its package and the whole application only.
file(APPEND ${BIN}/plugins/libfundsdesk.so "one more byte\n")
package(${WORK}/third)
digests(third ${WORK}/third)
foreach(_a _b IN ZIP_LISTS first third)
    string(REGEX REPLACE "=.*" "" _name ${_a})
    if(_name MATCHES "^(fundsdesk|halvaneKal)\\.zip$")
        if(_a STREQUAL _b)
            message(FATAL_ERROR "${_name} did not change with its file")
        endif()
    else()
        expect_same("${_name} changed with another package's file" "${_a}" "${_b}")
    endif()
endforeach()

# The execute bit is what the mode keeps: programs unpack executable, the rest not.
file(MAKE_DIRECTORY ${WORK}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${WORK}/third/halvaneKal.zip WORKING_DIRECTORY ${WORK}/unpacked
    RESULT_VARIABLE _unpacked)
if(NOT _unpacked EQUAL 0)
    message(FATAL_ERROR "the whole application's archive does not unpack")
endif()
foreach(_file IN LISTS _programs _files)
    execute_process(COMMAND test -x ${WORK}/unpacked/${_file} RESULT_VARIABLE _notExecutable)
    if(_file IN_LIST _programs AND NOT _notExecutable EQUAL 0)
        message(FATAL_ERROR "${_file} unpacks without its execute bit")
    elseif(_file IN_LIST _files AND _notExecutable EQUAL 0)
        message(FATAL_ERROR "${_file} unpacks executable")
    endif()
endforeach()

foreach(_file IN LISTS _user_files)
    if(EXISTS ${WORK}/unpacked/${_file})
        message(FATAL_ERROR "the user's ${_file} was packaged")
    endif()
endforeach()
# The whole application holds the listed files and nothing else: not the user's, not what else lay in bin/.
file(GLOB_RECURSE _unpacked_files RELATIVE ${WORK}/unpacked ${WORK}/unpacked/*)
set(_expected ${_programs} ${_files})
list(SORT _unpacked_files)
list(SORT _expected)
expect_same("the whole application's files" "${_expected}" "${_unpacked_files}")


# The algo desk's own files of config/ come with its package, so that an update of the desk brings them too.
file(MAKE_DIRECTORY ${WORK}/algodesk)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${WORK}/third/Algodesk.zip WORKING_DIRECTORY ${WORK}/algodesk
    RESULT_VARIABLE _unpacked)
foreach(_file plugins/libAlgodesk.so config/portfolioInfo.csv config/portfolioTrade.csv)
    if(NOT _unpacked EQUAL 0 OR NOT EXISTS ${WORK}/algodesk/${_file})
        message(FATAL_ERROR "the algo desk's package lacks ${_file}")
    endif()
endforeach()

# A listed library that is not there fails the packaging instead of leaving it out.
file(REMOVE ${BIN}/libvexbase.so)
package_result(${WORK}/missing _result "${_libraries}")
if(_result EQUAL 0 OR NOT _result_error MATCHES "libvexbase\\.so[ \n]+is missing")
    message(FATAL_ERROR "packaging without a listed library: ${_result} ${_result_error}")
endif()

file(REMOVE_RECURSE ${WORK})
message(STATUS "update packages: same files, same archives")
