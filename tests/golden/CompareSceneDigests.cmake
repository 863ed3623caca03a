# Runs gluvane-scenes against this build's plug-in and compares its lines
# ("<scene> <digest>") with the checked-in digests, or with the Windows build
# of gluvane-scenes run under wine against the Windows plug-in. Called by the
# tests with
#   -DLINUX_PROGRAM=<program> -DLINUX_PLUGIN=<path> -DOUTPUT=<file stem>
# and either -DGOLDEN=<digests file>, or -DWINE=<wine>
#   -DWINDOWS_PROGRAM=<exe> -DWINDOWS_PLUGIN=<Z: path> with the wine
#   environment already set.
# Output goes to files: wine's server inherits the streams and outlives the
# program. Every scene that differs is named.

# read_digests(<text> <prefix>): <prefix>_names, and <prefix>_<scene> = digest
macro(read_digests text prefix)
  set(${prefix}_names "")
  string(REPLACE "\r\n" "\n" _lines "${text}")
  string(REPLACE "\n" ";" _lines "${_lines}")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([a-z0-9-]+) ([0-9a-f]+)$")
      list(APPEND ${prefix}_names ${CMAKE_MATCH_1})
      set(${prefix}_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    elseif(NOT _line STREQUAL "")
      message(FATAL_ERROR "Not a scene digest line: '${_line}'")
    endif()
  endforeach()
endmacro()

include(${CMAKE_CURRENT_LIST_DIR}/../windows/WineRun.cmake)

# run_scenes(<command>... OUTPUT <file> ERRORS <file>): fails when the program
# does; a run under wine goes through wine_run
function(run_scenes)
  cmake_parse_arguments(arg "" "OUTPUT;ERRORS" "COMMAND" ${ARGN})
  wine_run(COMMAND ${arg_COMMAND}
    OUTPUT_FILE ${arg_OUTPUT} ERROR_FILE ${arg_ERRORS} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(READ ${arg_ERRORS} errors)
    message(FATAL_ERROR "${arg_COMMAND} failed (${result}):\n${errors}")
  endif()
endfunction()

run_scenes(COMMAND ${LINUX_PROGRAM} ${LINUX_PLUGIN}
  OUTPUT ${OUTPUT}.linux.txt ERRORS ${OUTPUT}.linux.err)
file(READ ${OUTPUT}.linux.txt actual_text)
read_digests("${actual_text}" actual)

if(GOLDEN)
  file(READ ${GOLDEN} expected_text)
  set(expected_what "the checked-in digests")
  set(actual_what "this build")
else()
  run_scenes(COMMAND ${WINE} ${WINDOWS_PROGRAM} ${WINDOWS_PLUGIN}
    OUTPUT ${OUTPUT}.windows.txt ERRORS ${OUTPUT}.windows.err)
  file(READ ${OUTPUT}.windows.txt expected_text)
  set(expected_what "the Windows plug-in")
  set(actual_what "this build's plug-in")
endif()
read_digests("${expected_text}" expected)

# Scene by scene
set(report "")
foreach(name IN LISTS expected_names)
  if(NOT DEFINED actual_${name})
    string(APPEND report "  ${name}: missing from ${actual_what}\n")
  elseif(NOT actual_${name} STREQUAL expected_${name})
    string(APPEND report
      "  ${name}: ${expected_what} ${expected_${name}}, ${actual_what} ${actual_${name}}\n")
  endif()
endforeach()
foreach(name IN LISTS actual_names)
  if(NOT DEFINED expected_${name})
    string(APPEND report "  ${name}: not in ${expected_what}\n")
  endif()
endforeach()
if(NOT expected_names)
  string(APPEND report "  no scenes from ${expected_what}\n")
endif()
if(report)
  message(FATAL_ERROR "Scenes whose pixels differ:\n${report}")
endif()
list(LENGTH actual_names count)
message(STATUS "${count} scenes render the same pixels as ${expected_what}")
