# Helpers that keep the per-folder libraries and their tests declarative:
# a folder's sources are found by glob, so adding a file pair needs no edit here.

set(OSTRUNE_LIBRARIES "" CACHE INTERNAL "")

function(ostrune_library name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.c")
  # The library entry belongs to ostrune.so alone (see ostrune_plugin).
  list(FILTER srcs EXCLUDE REGEX "/LibraryEntry_POSIX\\.cpp$")
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${OSTRUNE_INCLUDE_ROOTS})
  target_link_libraries(${name} PUBLIC PkgConfig::FFTW3F Boost::headers
    Threads::Threads ${X11_LIBRARIES} ${X11_Xext_LIB})
  target_include_directories(${name} PUBLIC ${X11_INCLUDE_DIR})
  set(OSTRUNE_LIBRARIES ${OSTRUNE_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# The folders call each other in both directions (engine and units, editor and
# panels), so everything that links them does so as one group the linker rescans.
function(ostrune_finish_libraries)
  add_library(ostrune_all INTERFACE)
  if(OSTRUNE_LIBRARIES)
    target_link_libraries(ostrune_all INTERFACE
      "$<LINK_GROUP:RESCAN,${OSTRUNE_LIBRARIES}>" ostrune_resources)
  else()
    target_link_libraries(ostrune_all INTERFACE ostrune_resources)
  endif()
  target_include_directories(ostrune_all INTERFACE ${OSTRUNE_INCLUDE_ROOTS})
  target_link_libraries(ostrune_all INTERFACE PkgConfig::FFTW3F Boost::headers
    Threads::Threads ${X11_LIBRARIES} ${X11_Xext_LIB})
endfunction()

# A test binary per folder under tests/: every *.cpp below it, linked with
# GoogleTest and the whole program.
function(ostrune_test_folder name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE ostrune_all GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "OSTRUNE_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
endfunction()

# The plug-in library ostrune.so: every static library whole, then the
# library entry, whose static objects must be built after all of theirs (the
# start-up at load uses them) and so go last into the link. It exports
# exactly VSTPluginMain, main and BWUIAEntry.
function(ostrune_plugin entrySource)
  add_library(ostrune MODULE "${entrySource}")
  set_target_properties(ostrune PROPERTIES PREFIX "" OUTPUT_NAME "ostrune")
  target_include_directories(ostrune PRIVATE ${OSTRUNE_INCLUDE_ROOTS} ${X11_INCLUDE_DIR})
  set(archives "")
  foreach(lib IN LISTS OSTRUNE_LIBRARIES ITEMS ostrune_resources)
    list(APPEND archives "$<TARGET_FILE:${lib}>")
  endforeach()
  set(map "${CMAKE_SOURCE_DIR}/cmake/ostrune.map")
  # Link options come ahead of the objects on the link line.
  target_link_options(ostrune PRIVATE
    "LINKER:--whole-archive" ${archives} "LINKER:--no-whole-archive"
    "LINKER:--no-undefined" "LINKER:--version-script=${map}")
  set_property(TARGET ostrune PROPERTY LINK_DEPENDS "${map};${archives}")
  add_dependencies(ostrune ${OSTRUNE_LIBRARIES} ostrune_resources)
  target_link_libraries(ostrune PRIVATE PkgConfig::FFTW3F Boost::headers Threads::Threads
    ${X11_LIBRARIES} ${X11_Xext_LIB} ${CMAKE_DL_LIBS})
endfunction()
