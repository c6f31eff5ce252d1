# quib_add_library(NAME SOURCES...): one static library of the project, and the
# only way one is made, so that the layers hold for every library:
#
# - It exports the headers of its own folder and nothing else. They are still
#   included by their folder from the top of the tree ("reply/ReplyTable.h"):
#   each folder's headers are reachable through a folder of forwarding headers
#   in the build tree, at the same place below it, so a library reaches the
#   headers of the libraries it links and no others.
# - Its layer comes from its folder (the table below), and it may link only
#   libraries of its own layer or a lower one: the core reaches no widget,
#   backend or front end, and links nothing but core libraries (it is the
#   standard library only); what both programs ask of their process (the
#   system's calls beside the standard library) links nothing else either; a
#   backend reaches no front end. A link against
#   the layers stops the configure step with the names of both ends.
# - An include that the compiler would find beside the including file rather
#   than from the top of the tree ("local/LocalMessenger.h" in messenger/,
#   "../window/QuibWindow.h") would slip past the exported folders, so the
#   build refuses it (cmake/CheckIncludes.cmake, run whenever a file changes).
#
# Tests, benchmarks and fuzzers are programs outside the layers; they see the
# whole tree.

# The layers from the bottom up; each may reach its own and those before it.
set(QUIB_LAYERS core process widgets backend frontend tests)
set(QUIB_CHECK_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake)
# What a folder exports: its headers, and the pictures compiled in as C (XPM).
set(QUIB_HEADER_PATTERNS *.h *.xpm)

# The layer of the folder (relative to the top of the tree) a library is in.
function(_quib_layer_of folder out)
  if(folder MATCHES "^tests(/|$)")
    set(layer tests)
  elseif(folder MATCHES "^messenger/.")
    set(layer backend)
  elseif(folder MATCHES "^(common|reply|emotion|messenger|app|settings)$")
    set(layer core)
  elseif(folder STREQUAL "process")
    set(layer process)
  elseif(folder STREQUAL "widgets")
    set(layer widgets)
  elseif(folder MATCHES "^(window|console)$")
    set(layer frontend)
  else()
    message(FATAL_ERROR "quib_add_library: the folder ${folder} has no layer; "
                        "give it one in _quib_layer_of (cmake/QuibLibrary.cmake)")
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# Writes a forwarding header for each header of the current source folder into
# build/.../exported/FOLDER/FOLDER/ and returns the folder to put on the
# include path. Only changed forwarders are rewritten, so a new configure step
# rebuilds nothing; forwarders of headers that are gone are removed.
function(_quib_export_headers folder out)
  set(root ${PROJECT_BINARY_DIR}/exported/${folder})
  list(TRANSFORM QUIB_HEADER_PATTERNS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE patterns)
  file(GLOB headers CONFIGURE_DEPENDS ${patterns})
  set(wanted "")
  foreach(header ${headers})
    get_filename_component(file ${header} NAME)
    set(forwarder ${root}/${folder}/${file})
    list(APPEND wanted ${forwarder})
    file(CONFIGURE OUTPUT ${forwarder} CONTENT "#pragma once\n#include \"${header}\"\n" @ONLY)
  endforeach()
  file(GLOB present ${root}/${folder}/*)
  foreach(forwarder ${present})
    if(NOT forwarder IN_LIST wanted)
      file(REMOVE ${forwarder})
    endif()
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

function(quib_add_library name)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  _quib_layer_of(${folder} layer)
  _quib_export_headers(${folder} exported)

  # The include check, re-run when any of the library's files changes; its stamp
  # is one of the library's sources, so the library is not built past it.
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(files "")
  foreach(source ${ARGN} ${headers})
    get_filename_component(source ${source} ABSOLUTE)
    list(APPEND files ${source})
  endforeach()
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${name}.includes-to-check)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.includes-checked)
  string(REPLACE ";" "\n" lines "${files}")
  file(CONFIGURE OUTPUT ${list} CONTENT "${lines}\n" @ONLY)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFILES=${list} -DSTAMP=${stamp} -P ${QUIB_CHECK_INCLUDES}
    DEPENDS ${files} ${list} ${QUIB_CHECK_INCLUDES}
    COMMENT "Checking the includes of ${name}"
    VERBATIM)

  add_library(${name} STATIC ${ARGN} ${stamp})
  target_include_directories(${name} PUBLIC ${exported})
  target_link_libraries(${name} PRIVATE quib_warnings)
  set_target_properties(${name} PROPERTIES QUIB_LAYER ${layer})
  set_property(GLOBAL APPEND PROPERTY QUIB_LIBRARIES ${name})

  # Links are declared after this call, so they are checked once every folder is read.
  get_property(deferred GLOBAL PROPERTY QUIB_LAYERS_CHECK_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY QUIB_LAYERS_CHECK_DEFERRED TRUE)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _quib_check_layers)
  endif()
endfunction()

function(_quib_check_layers)
  string(REPLACE ";" " < " order "${QUIB_LAYERS}")
  get_property(libraries GLOBAL PROPERTY QUIB_LIBRARIES)
  foreach(library ${libraries})
    get_target_property(layer ${library} QUIB_LAYER)
    list(FIND QUIB_LAYERS ${layer} rank)
    get_target_property(direct ${library} LINK_LIBRARIES)
    get_target_property(public ${library} INTERFACE_LINK_LIBRARIES)
    set(links "")
    foreach(link ${direct} ${public})
      # A static library's private links reach its users as $<LINK_ONLY:...>.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link AND NOT link MATCHES "-NOTFOUND$" AND NOT link STREQUAL "quib_warnings")
        list(APPEND links ${link})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES links)
    foreach(link ${links})
      if(TARGET ${link})
        get_target_property(link_layer ${link} QUIB_LAYER)
      else()
        set(link_layer link_layer-NOTFOUND)
      endif()
      if(link_layer)
        list(FIND QUIB_LAYERS ${link_layer} link_rank)
        if(link_rank GREATER rank)
          message(SEND_ERROR "${library} (${layer}) links ${link} (${link_layer}): "
                             "a library reaches only its own layer and those below it (${order})")
        endif()
      elseif(layer STREQUAL "core")
        message(SEND_ERROR "${library} (core) links ${link}: the core is the standard library only")
      elseif(layer STREQUAL "process")
        message(SEND_ERROR "${library} (process) links ${link}: the process layer is the system's calls and "
                           "the standard library only")
      endif()
    endforeach()
  endforeach()
endfunction()
