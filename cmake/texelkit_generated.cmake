# Files derived from the format table and the export rows of every subsystem:
# the public C and OpenCL C headers, the JSON manifest, the linker version
# script and the export lists the tests compare the built library with.
add_executable(texelkit-gen ${PROJECT_SOURCE_DIR}/gen/texelkit_gen.cpp)
# The folders' export tables as the generator includes them (gen/rows.h), in
# the order of TEXELKIT_SUBSYSTEMS.
set(export_table_includes)
set(TEXELKIT_EXPORT_TABLES)
foreach(dir ${TEXELKIT_SUBSYSTEMS})
  string(APPEND export_table_includes "#include \"${dir}/exports.def\"\n")
  list(APPEND TEXELKIT_EXPORT_TABLES ${PROJECT_SOURCE_DIR}/${dir}/exports.def)
endforeach()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/gen/tk_export_tables.h
  CONTENT "// The folders' export tables in the order of TEXELKIT_SUBSYSTEMS (cmake/texelkit_folders.cmake).\n${export_table_includes}")
target_include_directories(texelkit-gen PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include
                                                ${PROJECT_BINARY_DIR}/gen)
# The version the generated header and manifest state: the project's.
target_compile_definitions(texelkit-gen PRIVATE TK_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  TK_VERSION_MINOR=${PROJECT_VERSION_MINOR} TK_VERSION_PATCH=${PROJECT_VERSION_PATCH})

set(TEXELKIT_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
set(TEXELKIT_HEADER ${TEXELKIT_GENERATED_DIR}/include/texelkit/texelkit.h)
set(TEXELKIT_CL_HEADER ${TEXELKIT_GENERATED_DIR}/include/texelkit/texelkit_cl.h)
# The runtime's helpers around the entries (inline, outside the exported names).
set(TEXELKIT_RUNTIME_HEADER ${TEXELKIT_GENERATED_DIR}/include/texelkit/runtime.h)
set(TEXELKIT_MANIFEST ${TEXELKIT_GENERATED_DIR}/texelkit.json)
# The manifest's JSON schema, installed beside it: written by hand
# (gen/texelkit.schema.json.in) but for the list of families, which the
# generator fills in from the export rows.
set(TEXELKIT_MANIFEST_SCHEMA ${TEXELKIT_GENERATED_DIR}/texelkit.schema.json)
set(TEXELKIT_MANIFEST_SCHEMA_TEMPLATE ${PROJECT_SOURCE_DIR}/gen/texelkit.schema.json.in)
set(TEXELKIT_CL_CALLS ${TEXELKIT_GENERATED_DIR}/texelkit_cl_calls.cl)
set(TEXELKIT_VERSION_SCRIPT ${TEXELKIT_GENERATED_DIR}/texelkit.map)
set(TEXELKIT_EXPORTS_TXT ${TEXELKIT_GENERATED_DIR}/exports.txt)
set(TEXELKIT_DATA_TXT ${TEXELKIT_GENERATED_DIR}/data.txt)
set(TEXELKIT_PRIVATE_DIR ${TEXELKIT_GENERATED_DIR}/private)
# What each variant of a family reads of the descriptor, from the rows'
# precondition words: the checked library's checks include it.
set(TEXELKIT_CHECKED_WORDS ${TEXELKIT_PRIVATE_DIR}/tk_precondition_words.h)
# One X-macro row per entry, expanded by the entry sources, the tests, the
# tools and the benchmarks in place of names spelled by hand (not installed).
set(TEXELKIT_ENTRY_ROWS ${TEXELKIT_PRIVATE_DIR}/tk_entry_rows.def)
# One row per vector support routine, its operation and lanes, which the
# routines' definitions (vecsupport/) expand (not installed).
set(TEXELKIT_ROUTINE_ROWS ${TEXELKIT_PRIVATE_DIR}/tk_routine_rows.def)
# The rows of each TK_BODY word, for the entries a source defines one body
# at a time in places of its own choosing.
set(TEXELKIT_ENTRY_BODIES ${TEXELKIT_PRIVATE_DIR}/tk_entry_bodies.h)

# The format table is public too: consumers can expand it with their own
# TK_FORMAT macro (texelkit/formats.def) to walk every format. The library's
# entry sources expand the same file. It holds every column: the generator
# writes the primary ones of frame/formats.def with those derived from the
# order and type tables (frame/format_traits.h).
set(TEXELKIT_FORMAT_TABLE ${TEXELKIT_GENERATED_DIR}/include/texelkit/formats.def)

file(GLOB TEXELKIT_TABLES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/frame/*.def ${PROJECT_SOURCE_DIR}/frame/format_traits.h
  ${PROJECT_SOURCE_DIR}/*/exports.def ${PROJECT_SOURCE_DIR}/coords/samplers.def
  ${PROJECT_SOURCE_DIR}/vecsupport/*.def
  ${TEXELKIT_EXPORT_TABLES} ${PROJECT_SOURCE_DIR}/soa/group_sizes.def)

add_custom_command(
  OUTPUT ${TEXELKIT_HEADER} ${TEXELKIT_VERSION_SCRIPT} ${TEXELKIT_EXPORTS_TXT} ${TEXELKIT_DATA_TXT}
         ${TEXELKIT_CL_HEADER} ${TEXELKIT_MANIFEST} ${TEXELKIT_CL_CALLS} ${TEXELKIT_RUNTIME_HEADER}
         ${TEXELKIT_FORMAT_TABLE} ${TEXELKIT_MANIFEST_SCHEMA} ${TEXELKIT_CHECKED_WORDS}
         ${TEXELKIT_ENTRY_ROWS} ${TEXELKIT_ROUTINE_ROWS} ${TEXELKIT_ENTRY_BODIES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TEXELKIT_GENERATED_DIR}/include/texelkit ${TEXELKIT_PRIVATE_DIR}
  COMMAND $<TARGET_FILE:texelkit-gen> --write header=${TEXELKIT_HEADER}
          version-script=${TEXELKIT_VERSION_SCRIPT} names=${TEXELKIT_EXPORTS_TXT} data=${TEXELKIT_DATA_TXT}
          cl-header=${TEXELKIT_CL_HEADER} manifest=${TEXELKIT_MANIFEST} cl-calls=${TEXELKIT_CL_CALLS}
          runtime-header=${TEXELKIT_RUNTIME_HEADER} formats-def=${TEXELKIT_FORMAT_TABLE}
          schema-template=${TEXELKIT_MANIFEST_SCHEMA_TEMPLATE} schema=${TEXELKIT_MANIFEST_SCHEMA}
          checked-words=${TEXELKIT_CHECKED_WORDS} entry-rows=${TEXELKIT_ENTRY_ROWS}
          routine-rows=${TEXELKIT_ROUTINE_ROWS}
          entry-bodies=${TEXELKIT_ENTRY_BODIES}
  DEPENDS texelkit-gen ${TEXELKIT_TABLES} ${TEXELKIT_MANIFEST_SCHEMA_TEMPLATE}
  COMMENT "Generating the headers, the manifest, the version script and the export lists"
  VERBATIM)
add_custom_target(texelkit-generated DEPENDS ${TEXELKIT_HEADER} ${TEXELKIT_VERSION_SCRIPT}
                                             ${TEXELKIT_EXPORTS_TXT} ${TEXELKIT_DATA_TXT}
                                             ${TEXELKIT_CL_HEADER} ${TEXELKIT_MANIFEST} ${TEXELKIT_CL_CALLS}
                                             ${TEXELKIT_RUNTIME_HEADER} ${TEXELKIT_FORMAT_TABLE}
                                             ${TEXELKIT_MANIFEST_SCHEMA} ${TEXELKIT_CHECKED_WORDS}
                                             ${TEXELKIT_ENTRY_ROWS} ${TEXELKIT_ROUTINE_ROWS}
                                             ${TEXELKIT_ENTRY_BODIES})
