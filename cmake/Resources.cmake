# The library's resources are compiled in as one table looked up by (type,
# id). They come from two places:
# - the artwork, generated at build time by tools/artwork (ostrune-artwork):
#   pictures, picture map, fonts, font map and the forms described in
#   tools/artwork/forms/*.form;
# - files committed under resources/<TYPE>/<id>[.<anything>] (test data).
# The bytes are pulled in with the assembler's .incbin, so large pictures
# cost no compile time. cmake/ResourceTable.cmake writes the table.

find_path(OSTRUNE_DEJAVU_DIR DejaVuSans.ttf
  PATHS /usr/share/fonts/truetype/dejavu /usr/share/fonts/dejavu
  DOC "Folder of the DejaVu fonts the glyph strips are rendered from" REQUIRED)

file(GLOB_RECURSE OSTRUNE_RESOURCE_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/*/*")
file(GLOB OSTRUNE_FORM_DESCRIPTIONS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/artwork/forms/*.form")
set(OSTRUNE_GENERATED_RESOURCES "${CMAKE_BINARY_DIR}/generated/resources")
set(OSTRUNE_FONT_FILES
  "${OSTRUNE_DEJAVU_DIR}/DejaVuSans.ttf" "${OSTRUNE_DEJAVU_DIR}/DejaVuSans-Bold.ttf"
  "${OSTRUNE_DEJAVU_DIR}/DejaVuSansMono.ttf")

set(gen "${CMAKE_BINARY_DIR}/generated/ResourceData.cpp")
add_custom_command(
  OUTPUT "${gen}"
  COMMAND ostrune-artwork "${OSTRUNE_GENERATED_RESOURCES}" "${CMAKE_SOURCE_DIR}/tools/artwork/forms"
          "${OSTRUNE_DEJAVU_DIR}"
  COMMAND ${CMAKE_COMMAND} "-DCOMMITTED=${CMAKE_SOURCE_DIR}/resources" "-DGENERATED=${OSTRUNE_GENERATED_RESOURCES}"
          "-DOUTPUT=${gen}" -P "${CMAKE_SOURCE_DIR}/cmake/ResourceTable.cmake"
  DEPENDS ostrune-artwork ${OSTRUNE_FORM_DESCRIPTIONS} ${OSTRUNE_RESOURCE_FILES} ${OSTRUNE_FONT_FILES}
          "${CMAKE_SOURCE_DIR}/cmake/ResourceTable.cmake"
  COMMENT "Generating the artwork and the resource table"
  VERBATIM)

add_library(ostrune_resources STATIC "${gen}")
target_include_directories(ostrune_resources PUBLIC ${OSTRUNE_INCLUDE_ROOTS})
