# The Windows gluvane-render under wine with the Windows plug-in must print
# the same --digest lines as this build's gluvane-render with this build's
# plug-in, and must refuse what its build lacks with a one-line usage error.
# Called with -DWINE= -DWINDOWS_PROGRAM= -DWINDOWS_PLUGIN= -DLINUX_PROGRAM=
# -DLINUX_PLUGIN= -DWORK=<scratch folder>, the wine environment already set.
# Output goes to files: wine's server inherits the streams and outlives the
# program.

include(${CMAKE_CURRENT_LIST_DIR}/../windows/WineRun.cmake)

# Renders: name, then the arguments, separated by '|'. The first runs the
# program beside a copy of the plug-in, without --plugin; the second from the
# folder of that copy, with --plugin naming it without a folder.
set(renders
  "defaults"
  "plastic|--material|plastic"
  "duct|--material|duct"
  "split|--set|split=3"
  "peel frames|--frames|0-2|--set|peel_end=20@0|--set|peel_end=90@2"
  "16-bit|--depth|16"
  "float|--depth|32"
  "half scale|--scale|1/2")
# Refusals: name, the message, then the arguments.
set(refusals
  "png output|PNG and EXR output \\(-o\\) is not available in this build: use --digest|-o|${WORK}/tape.png"
  "exr output|PNG and EXR output \\(-o\\) is not available in this build: use --digest|-o|${WORK}/tape.exr|--digest"
  "range output|PNG and EXR output \\(-o\\) is not available in this build: use --digest|-o|${WORK}/tape.png|--frames|0-2"
  "path data|SVG path data \\(--path\\) is not available in this build: without it the built-in sample path is drawn|--path|M 0 0 L 100 100|--digest"
  "svg file|SVG files \\(--svg\\) are not available in this build|--svg|${WORK}/shape.svg|--digest"
  "artwork|image files \\(--artwork\\) are not available in this build|--artwork|${WORK}/art.png|--digest")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/beside)
file(COPY ${WINDOWS_PROGRAM} ${WINDOWS_PLUGIN} DESTINATION ${WORK}/beside)
get_filename_component(exe_name ${WINDOWS_PROGRAM} NAME)
file(WRITE ${WORK}/shape.svg "<svg><path d='M 0 0 L 100 100'/></svg>")
file(WRITE ${WORK}/art.png "")
# wine sees the build machine's root as drive Z:.
string(REPLACE "/" "\\" plugin_on_z "Z:${WINDOWS_PLUGIN}")

set(failures "")
set(index 0)

# run_windows(<folder> <args>): runs the Windows program in the folder; sets
# out, err and result.
function(run_windows folder)
  math(EXPR index "${index} + 1")
  set(index ${index} PARENT_SCOPE)
  wine_run(COMMAND ${WINE} ${ARGN}
    OUTPUT_FILE ${WORK}/${index}.out ERROR_FILE ${WORK}/${index}.err
    RESULT_VARIABLE result WORKING_DIRECTORY ${folder})
  file(READ ${WORK}/${index}.out out)
  file(READ ${WORK}/${index}.err err)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(result "${result}" PARENT_SCOPE)
endfunction()

set(count 0)
foreach(render IN LISTS renders)
  string(REPLACE "|" ";" args "${render}")
  list(POP_FRONT args name)
  list(APPEND args --size 320x180 --digest -q)
  execute_process(COMMAND ${LINUX_PROGRAM} --plugin ${LINUX_PLUGIN} ${args}
    OUTPUT_VARIABLE linux_lines ERROR_VARIABLE linux_err RESULT_VARIABLE linux_result)
  math(EXPR count "${count} + 1")
  if(count EQUAL 1)
    run_windows(${WORK} ${WORK}/beside/${exe_name} ${args})
  elseif(count EQUAL 2)
    get_filename_component(plugin_name ${WINDOWS_PLUGIN} NAME)
    run_windows(${WORK}/beside ${WINDOWS_PROGRAM} --plugin ${plugin_name} ${args})
  else()
    run_windows(${WORK} ${WINDOWS_PROGRAM} --plugin ${plugin_on_z} ${args})
  endif()
  if(NOT linux_result EQUAL 0 OR linux_lines STREQUAL "")
    string(APPEND failures "${name}: this build failed (${linux_result}): ${linux_err}\n")
  elseif(NOT result EQUAL 0)
    string(APPEND failures "${name}: the Windows program failed (${result}): ${err}\n")
  elseif(NOT out STREQUAL linux_lines)
    string(APPEND failures
      "${name}: other digests\n  Windows:\n${out}  this build:\n${linux_lines}")
  endif()
endforeach()

foreach(refusal IN LISTS refusals)
  string(REPLACE "|" ";" args "${refusal}")
  list(POP_FRONT args name message)
  run_windows(${WORK} ${WINDOWS_PROGRAM} --plugin ${plugin_on_z} --size 320x180 -q ${args})
  if(NOT result EQUAL 2 OR NOT out STREQUAL ""
     OR NOT err MATCHES "^gluvane-render: ${message}\n$")
    string(APPEND failures "${name}: exit ${result}, output '${out}', errors '${err}'\n")
  endif()
endforeach()

# A plug-in named without a folder is looked for in the current folder only:
# not beside the program, nor on the search path
run_windows(${WORK} ${WORK}/beside/${exe_name} --plugin ${plugin_name} --digest -q)
# (the message names the file and ends without the system's line break)
if(NOT result EQUAL 1 OR err MATCHES "\\\\x0" OR NOT err MATCHES
   "^gluvane-render: cannot load the plug-in: Z:[^\n]*${plugin_name}: [^\n]+\n$")
  string(APPEND failures "plug-in in another folder: exit ${result}, errors '${err}'\n")
endif()
foreach(name tape.png tape.exr)
  if(EXISTS ${WORK}/${name})
    string(APPEND failures "${name} was written\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "The Windows gluvane-render differs:\n${failures}")
endif()
