# Runs the Windows build of ModelDigest under wine and has the Linux build
# compare the results with its own. Called by the test with
#   -DWINE=<wine> -DWINDOWS_PROGRAM=<exe> -DLINUX_PROGRAM=<program>
#   -DWINDOWS_OUTPUT=<file> -DKNOWN=<name>,<name>...
# and the wine environment (prefix, debug channels) already set.
include(${CMAKE_CURRENT_LIST_DIR}/WineRun.cmake)
wine_run(COMMAND ${WINE} ${WINDOWS_PROGRAM} --dump
  OUTPUT_FILE ${WINDOWS_OUTPUT}
  ERROR_FILE ${WINDOWS_OUTPUT}.err
  RESULT_VARIABLE wine_result)
if(NOT wine_result EQUAL 0)
  file(READ ${WINDOWS_OUTPUT}.err wine_errors)
  message(FATAL_ERROR "${WINDOWS_PROGRAM} under wine failed (${wine_result}):\n${wine_errors}")
endif()

set(known_args)
if(KNOWN)
  set(known_args --known ${KNOWN})
endif()
execute_process(COMMAND ${LINUX_PROGRAM} --compare ${WINDOWS_OUTPUT} ${known_args}
  RESULT_VARIABLE compare_result)
if(NOT compare_result EQUAL 0)
  message(FATAL_ERROR "The Windows build's model results differ from this build's (see above)")
endif()
