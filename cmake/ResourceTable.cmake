# Script mode: writes OUTPUT, the resource table over every file
# <TYPE>/<id>[.<anything>] below COMMITTED and GENERATED. A (type, id) found
# twice is an error. The file is rewritten on every run, so that the table
# is assembled again whenever a resource changed.

cmake_minimum_required(VERSION 3.25)

set(files "")
foreach(root IN ITEMS "${COMMITTED}" "${GENERATED}")
  file(GLOB_RECURSE found "${root}/*/*")
  foreach(f IN LISTS found)
    file(RELATIVE_PATH rel "${root}" "${f}")
    list(APPEND files "${rel}|${f}")
  endforeach()
endforeach()
list(SORT files)

set(body "// Generated from the library's resources at build time. Do not edit.\n")
string(APPEND body "#include \"Streams/ResourceTable_GP.h\"\n\n")
set(table "")
set(seen "")
set(index 0)
foreach(entry IN LISTS files)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 rel)
  list(GET parts 1 f)
  get_filename_component(type "${rel}" DIRECTORY)
  get_filename_component(leaf "${rel}" NAME_WE)
  if(NOT leaf MATCHES "^[0-9]+$")
    message(FATAL_ERROR "resource ${rel}: the leaf must be a decimal id")
  endif()
  if("${type}/${leaf}" IN_LIST seen)
    message(FATAL_ERROR "resource ${type} ${leaf} is given twice")
  endif()
  list(APPEND seen "${type}/${leaf}")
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
file(WRITE "${OUTPUT}" "${body}")
