# Windows packaging of the plug-in target Gluvane, included from
# src/CMakeLists.txt: the registration resource and a runtime linked in
# statically, so the library needs nothing beyond the system's DLLs.
enable_language(RC)

set(GLUVANE_PIPL_DIR ${CMAKE_CURRENT_BINARY_DIR}/pipl)
set(GLUVANE_PIPL ${GLUVANE_PIPL_DIR}/Gluvane.pipl)
set(GLUVANE_PIPL_GEN_SOURCE ${PROJECT_SOURCE_DIR}/tools/pipl/GenPiPL.cpp)
set(GLUVANE_PIPL_INCLUDES
  ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/sdk)

# The generator runs on the build machine. In a cross build it is compiled
# with the build machine's compiler; the depfile tracks Registration.h and the
# headers it includes.
if(CMAKE_CROSSCOMPILING)
  find_program(GLUVANE_BUILD_CXX NAMES c++ g++ clang++ REQUIRED
    DOC "C++ compiler of the build machine, for build-time tools")
  set(gen ${GLUVANE_PIPL_DIR}/GenPiPL)
  include(${PROJECT_SOURCE_DIR}/cmake/GluvaneTool.cmake)
  gluvane_compile_tool(${gen} COMPILER ${GLUVANE_BUILD_CXX}
    SOURCE ${GLUVANE_PIPL_GEN_SOURCE} INCLUDES ${GLUVANE_PIPL_INCLUDES}
    COMMENT "Building the registration resource generator for the build machine")
  set(gen_command ${gen})
else()
  add_executable(gluvane_genpipl ${GLUVANE_PIPL_GEN_SOURCE})
  target_include_directories(gluvane_genpipl PRIVATE ${GLUVANE_PIPL_INCLUDES})
  target_link_libraries(gluvane_genpipl PRIVATE gluvane_flags)
  set(gen gluvane_genpipl)
  set(gen_command $<TARGET_FILE:gluvane_genpipl>)
endif()

add_custom_command(OUTPUT ${GLUVANE_PIPL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GLUVANE_PIPL_DIR}
  COMMAND ${gen_command} ${GLUVANE_PIPL}
  DEPENDS ${gen}
  COMMENT "Generating the registration resource Gluvane.pipl"
  VERBATIM)

# windres does not report the files an .rc pulls in: name the dependency.
set(GLUVANE_RC ${PROJECT_SOURCE_DIR}/src/Gluvane/win/Gluvane.rc)
set_source_files_properties(${GLUVANE_RC} PROPERTIES OBJECT_DEPENDS ${GLUVANE_PIPL})
target_sources(Gluvane PRIVATE ${GLUVANE_RC} ${GLUVANE_PIPL})
target_include_directories(Gluvane PRIVATE $<$<COMPILE_LANGUAGE:RC>:${GLUVANE_PIPL_DIR}>)

if(MINGW)
  target_link_options(Gluvane PRIVATE -static -static-libgcc -static-libstdc++)
endif()
