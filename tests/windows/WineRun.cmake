# wine_run(COMMAND <wine> <program> [<arg>...] OUTPUT_FILE <file> ERROR_FILE <file>
#          RESULT_VARIABLE <var> [WORKING_DIRECTORY <folder>])
# Runs a Windows program under wine, for the test scripts. The streams go to
# files: wine's server inherits them and outlives the program by a few
# seconds, so a pipe would only close when the server exits. A program that
# starts just as the server of an earlier program shuts down fails with "wine
# client error" before it runs anything; such a run is tried again, at most
# three times in all.
function(wine_run)
  cmake_parse_arguments(PARSE_ARGV 0 arg ""
    "OUTPUT_FILE;ERROR_FILE;RESULT_VARIABLE;WORKING_DIRECTORY" "COMMAND")
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY .)
  endif()
  foreach(attempt RANGE 1 3)
    execute_process(COMMAND ${arg_COMMAND} WORKING_DIRECTORY ${arg_WORKING_DIRECTORY}
      OUTPUT_FILE ${arg_OUTPUT_FILE} ERROR_FILE ${arg_ERROR_FILE} RESULT_VARIABLE result)
    file(READ ${arg_ERROR_FILE} errors)
    if(NOT errors MATCHES "wine client error" OR attempt EQUAL 3)
      break()
    endif()
    message(STATUS "wine's server went away under the program (attempt ${attempt}); again")
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1)
  endforeach()
  set(${arg_RESULT_VARIABLE} "${result}" PARENT_SCOPE)
endfunction()

# Run as a script (cmake -DWINE=<wine> -DPROGRAM=<exe> -DARGS=<a;b> -DWORK=<stem>
# -P WineRun.cmake): runs the program, shows what it printed and fails when it
# does.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  wine_run(COMMAND ${WINE} ${PROGRAM} ${ARGS}
    OUTPUT_FILE ${WORK}.out ERROR_FILE ${WORK}.err RESULT_VARIABLE result)
  file(READ ${WORK}.out out)
  file(READ ${WORK}.err errors)
  message("${out}${errors}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} under wine failed (${result})")
  endif()
endif()
