# Resources live as files under resources/<TYPE>/<id>[.<anything>] and are
# compiled into the program as one table looked up by (type, id). The bytes are
# pulled in with the assembler's .incbin, so large pictures cost no compile time.

file(GLOB_RECURSE OSTRUNE_RESOURCE_FILES CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/resources/*/*")
list(SORT OSTRUNE_RESOURCE_FILES)

set(gen "${CMAKE_BINARY_DIR}/generated/ResourceData.cpp")
set(body "// Generated from resources/ at configure time. Do not edit.\n")
string(APPEND body "#include \"Streams/ResourceTable_GP.h\"\n\n")
set(table "")
set(index 0)
foreach(f IN LISTS OSTRUNE_RESOURCE_FILES)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/resources" "${f}")
  get_filename_component(type "${rel}" DIRECTORY)
  get_filename_component(leaf "${rel}" NAME_WE)
  if(NOT leaf MATCHES "^[0-9]+$")
    message(FATAL_ERROR "resource ${rel}: the leaf must be a decimal id")
  endif()
  string(APPEND body
    "asm(\".section .rodata\\n\"\n"
    "    \".balign 32\\n\"\n"
    "    \"ostrune_res_${index}:\\n\"\n"
    "    \".incbin \\\"${f}\\\"\\n\"\n"
    "    \"ostrune_res_${index}_end:\\n\"\n"
    "    \".byte 0\\n\"\n"
    "    \".previous\\n\");\n"
    "extern \"C\" const unsigned char ostrune_res_${index}[], ostrune_res_${index}_end[];\n")
  string(APPEND table
    "    {\"${type}\", ${leaf}, ostrune_res_${index}, ostrune_res_${index}_end},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "\nnamespace {\nstruct Raw { const char* type; int id; const unsigned char* begin; const unsigned char* end; };\n")
string(APPEND body "const Raw rawTable[] = {\n${table}    {nullptr, 0, nullptr, nullptr}\n};\n}\n\n")
string(APPEND body
"const ResourceEntry_GP* ResourceTable_GP::find(const char* type, int id)\n"
"{\n"
"    static ResourceEntry_GP entries[sizeof(rawTable) / sizeof(rawTable[0])];\n"
"    static const bool filled = [] {\n"
"        for (unsigned i = 0; rawTable[i].type; ++i)\n"
"            entries[i] = {rawTable[i].type, rawTable[i].id, rawTable[i].begin,\n"
"                          static_cast<unsigned long>(rawTable[i].end - rawTable[i].begin)};\n"
"        return true;\n"
"    }();\n"
"    (void)filled;\n"
"    if (!type)\n"
"        return nullptr;\n"
"    for (unsigned i = 0; rawTable[i].type; ++i)\n"
"        if (entries[i].id == id && std::strcmp(entries[i].type, type) == 0)\n"
"            return &entries[i];\n"
"    return nullptr;\n"
"}\n")
file(CONFIGURE OUTPUT "${gen}" CONTENT "${body}" @ONLY)

add_library(ostrune_resources STATIC "${gen}")
target_include_directories(ostrune_resources PUBLIC ${OSTRUNE_INCLUDE_ROOTS})
set_source_files_properties("${gen}" PROPERTIES OBJECT_DEPENDS "${OSTRUNE_RESOURCE_FILES}")
