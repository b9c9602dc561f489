# lumo_pack_content(MANIFEST <file> INPUT_DIR <dir> [DEPENDS <targets or files>...])
#
# Packs the game's content with the `pack` tool: ${LUMO_GAME_DIR}/data/DATA1.BIN
# .. DATA6.BIN, the engine's entry tables and keys as
# ${CMAKE_BINARY_DIR}/generated/content_index.gen.cpp (appended to the global
# property LUMO_GENERATED_SOURCES, which the engine library compiles) and the
# same tables as text for `lint` (global property LUMO_CONTENT_TABLES). The
# target `lumo_content` builds them; DEPENDS names what makes the manifest's
# source files.
function(lumo_pack_content)
  cmake_parse_arguments(ARG "" "MANIFEST;INPUT_DIR" "DEPENDS" ${ARGN})
  if(NOT ARG_MANIFEST OR NOT ARG_INPUT_DIR)
    message(FATAL_ERROR "lumo_pack_content needs MANIFEST and INPUT_DIR")
  endif()
  set(data_dir ${LUMO_GAME_DIR}/data)
  set(generated_dir ${CMAKE_BINARY_DIR}/generated)
  set(index ${generated_dir}/content_index.gen.cpp)
  set(tables ${generated_dir}/content_tables.txt)
  set(archives)
  foreach(k RANGE 1 6)
    list(APPEND archives ${data_dir}/DATA${k}.BIN)
  endforeach()
  add_custom_command(
    OUTPUT ${archives} ${index} ${tables}
    COMMAND pack --manifest ${ARG_MANIFEST} --input-dir ${ARG_INPUT_DIR} --out-dir ${data_dir}
            --index-out ${index} --tables-out ${tables}
    DEPENDS pack ${ARG_MANIFEST} ${ARG_DEPENDS}
    COMMENT "Packing the content archives"
    VERBATIM)
  add_custom_target(lumo_content ALL DEPENDS ${archives} ${index} ${tables})
  set_source_files_properties(${index} PROPERTIES GENERATED TRUE)
  set_property(GLOBAL APPEND PROPERTY LUMO_GENERATED_SOURCES ${index})
  set_property(GLOBAL PROPERTY LUMO_CONTENT_TABLES ${tables})
endfunction()
