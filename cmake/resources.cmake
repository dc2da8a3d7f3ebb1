# vlm_bind_resources(<target> <script> KEY <MODULE DOS NAME> [INCLUDES dir...])
#
# Compiles <script> (relative to the calling CMakeLists.txt) with rescomp at
# build time and adds the generated source to <target>, which then registers
# its resources under KEY ("VELMORA.EXE", "VLMPAINT.DLL") when it is loaded.
# The script, the files it #includes and the files it embeds are tracked
# through rescomp's depfile, so editing any of them rebuilds the target.
function(vlm_bind_resources target script)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "KEY" "INCLUDES")
  if(NOT arg_KEY)
    message(FATAL_ERROR "vlm_bind_resources(${target} ${script}): KEY is required")
  endif()
  get_filename_component(script_path ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH script_rel ${CMAKE_CURRENT_SOURCE_DIR} ${script_path})
  string(MAKE_C_IDENTIFIER "${script_rel}" script_id)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${script_id}.cpp)
  set(include_args)
  foreach(dir IN LISTS arg_INCLUDES)
    get_filename_component(dir_path ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND include_args -I ${dir_path})
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND rescomp --key ${arg_KEY} ${include_args} --depfile ${out}.d -o ${out} ${script_path}
    DEPENDS rescomp ${script_path}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${script}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_link_libraries(${target} PRIVATE vlmplatform)
endfunction()
