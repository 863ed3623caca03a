# gluvane_compile_tool(<output> COMPILER <c++> SOURCE <file>
#                      [INCLUDES <dir>...] [FLAGS <flag>...] [COMMENT <text>])
# Compiles a one-file C++17 program with a compiler other than the project's
# own (the build machine's in a cross build, or a cross compiler in a native
# one). Warnings as everywhere else; the depfile tracks the included headers.
function(gluvane_compile_tool output)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COMPILER;SOURCE;COMMENT" "INCLUDES;FLAGS")
  set(flags -std=c++17 -O1 -Wall -Wextra -Wpedantic ${arg_FLAGS})
  if(GLUVANE_WERROR)
    list(APPEND flags -Werror)
  endif()
  list(TRANSFORM arg_INCLUDES PREPEND -I)
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${arg_COMPILER} ${flags} ${arg_INCLUDES} -MD -MF ${output}.d -o ${output} ${arg_SOURCE}
    DEPENDS ${arg_SOURCE}
    DEPFILE ${output}.d
    COMMENT "${arg_COMMENT}"
    VERBATIM)
endfunction()
