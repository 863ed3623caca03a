# gluvane_compile_tool(<output> COMPILER <c++> SOURCE <file>...
#                      [INCLUDES <dir>...] [FLAGS <flag>...]
#                      [LINK_FLAGS <flag>...] [COMMENT <text>])
# Compiles a small C++17 program with a compiler other than the project's own
# (the build machine's in a cross build, or a cross compiler in a native one).
# Warnings as everywhere else. Each source becomes an object of its own, with
# a depfile that tracks the headers it includes; FLAGS apply to compiling and
# linking, LINK_FLAGS to linking only.
function(gluvane_compile_tool output)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COMPILER;COMMENT" "SOURCE;INCLUDES;FLAGS;LINK_FLAGS")
  set(flags -std=c++17 -O1 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wold-style-cast
    -ffp-contract=off -fno-fast-math ${arg_FLAGS})
  if(GLUVANE_WERROR)
    list(APPEND flags -Werror)
  endif()
  list(TRANSFORM arg_INCLUDES PREPEND -I)
  get_filename_component(dir ${output} DIRECTORY)
  get_filename_component(name ${output} NAME)
  set(obj_dir ${dir}/${name}.objects)

  set(objects "")
  set(stems "")
  foreach(source IN LISTS arg_SOURCE)
    get_filename_component(stem ${source} NAME_WE)
    if(stem IN_LIST stems)
      message(FATAL_ERROR "gluvane_compile_tool: two sources named ${stem} for ${output}")
    endif()
    list(APPEND stems ${stem})
    set(object ${obj_dir}/${stem}.o)
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${obj_dir}
      COMMAND ${arg_COMPILER} ${flags} ${arg_INCLUDES} -MD -MF ${object}.d -c -o ${object} ${source}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Compiling ${stem} for ${name}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()

  add_custom_command(OUTPUT ${output}
    COMMAND ${arg_COMPILER} ${flags} ${arg_LINK_FLAGS} -o ${output} ${objects}
    DEPENDS ${objects}
    COMMENT "${arg_COMMENT}"
    VERBATIM)
endfunction()
