# Runs this build's RenderDigest against this build's plug-in and compares
# its lines with the golden file, or with the Windows build of RenderDigest
# run under wine against the Windows plug-in. Called by the tests with
#   -DLINUX_PROGRAM=<program> -DLINUX_PLUGIN=<path> -DOUTPUT=<file stem>
# and either -DGOLDEN=<file>, or -DWINE=<wine> -DWINDOWS_PROGRAM=<exe>
# -DWINDOWS_PLUGIN=<Z: path> with the wine environment already set. Output
# goes to files: wine's server inherits the streams and outlives the program.
execute_process(COMMAND ${LINUX_PROGRAM} ${LINUX_PLUGIN}
  OUTPUT_FILE ${OUTPUT}.linux.txt
  RESULT_VARIABLE linux_result)
if(NOT linux_result EQUAL 0)
  message(FATAL_ERROR "${LINUX_PROGRAM} failed (${linux_result})")
endif()
file(READ ${OUTPUT}.linux.txt linux_lines)

if(GOLDEN)
  file(READ ${GOLDEN} golden_lines)
  if(NOT golden_lines STREQUAL linux_lines)
    message(FATAL_ERROR "The frames' pixels changed:\ngolden:\n${golden_lines}\nnow:\n${linux_lines}")
  endif()
  return()
endif()

execute_process(COMMAND ${WINE} ${WINDOWS_PROGRAM} ${WINDOWS_PLUGIN}
  OUTPUT_FILE ${OUTPUT}.windows.txt
  ERROR_FILE ${OUTPUT}.windows.err
  RESULT_VARIABLE wine_result)
if(NOT wine_result EQUAL 0)
  file(READ ${OUTPUT}.windows.err wine_errors)
  message(FATAL_ERROR "${WINDOWS_PROGRAM} under wine failed (${wine_result}):\n${wine_errors}")
endif()
file(READ ${OUTPUT}.windows.txt windows_lines)
string(REPLACE "\r\n" "\n" windows_lines "${windows_lines}")
if(NOT windows_lines STREQUAL linux_lines)
  message(FATAL_ERROR "The Windows plug-in renders other pixels than this build's:\n"
    "Windows:\n${windows_lines}\nthis build:\n${linux_lines}")
endif()
