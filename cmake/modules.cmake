# Modules of the system: libraries and programs in the program directory.
# Both find the platform library beside themselves ($ORIGIN), so that the
# program directory can be copied as it is.

# vlm_add_library(<target> <DOSNAME> sources...)
# A library loaded by LoadLibrary: a host shared library whose file is named
# exactly <DOSNAME> (VLMHOOKA.DLL, vl_ascii.flt) in the program directory.
# Its sources define the export table with VLM_MODULE_EXPORTS.
function(vlm_add_library target dosname)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME ${dosname}
    LIBRARY_OUTPUT_DIRECTORY ${VLM_PROGRAM_DIR}
    BUILD_RPATH "\$ORIGIN")
  string(TOUPPER ${dosname} key)
  target_compile_definitions(${target} PRIVATE VLM_MODULE_NAME="${key}")
  target_link_libraries(${target} PRIVATE vlmplatform)
endfunction()

# vlm_add_program(<target> <MODULE NAME> sources...)
# A program known to the system by its DOS module name (VELMORA.EXE); its
# host file is that name in lower case without extension (bin/velmora).
# The start-up glue names the module and registers the running instance
# before main.
function(vlm_add_program target module)
  string(TOUPPER ${module} key)
  string(REGEX REPLACE "\\.[^.]*$" "" base ${module})
  string(TOLOWER ${base} hostname)
  set(glue ${CMAKE_CURRENT_BINARY_DIR}/${target}_module.cpp)
  file(CONFIGURE OUTPUT ${glue} CONTENT
"// Generated: names this program's module before main.
#include \"platform/program.h\"
namespace {
[[maybe_unused]] const bool vlm_program_named = ProgramSetModuleName(\"${key}\");
}
" @ONLY)
  add_executable(${target} ${ARGN} ${glue})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${hostname}
    RUNTIME_OUTPUT_DIRECTORY ${VLM_PROGRAM_DIR}
    BUILD_RPATH "\$ORIGIN")
  target_compile_definitions(${target} PRIVATE VLM_MODULE_NAME="${key}")
  target_link_libraries(${target} PRIVATE vlmplatform)
  # The SDL screen, loaded from beside the platform library when chosen.
  add_dependencies(${target} vlmsdl)
endfunction()
