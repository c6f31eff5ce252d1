# quib_add_library(NAME SOURCES...): one static library of the project. Its
# headers are included by their folder from the top of the tree
# ("reply/ReplyTable.h"), so each library says so itself rather than one of
# them opening the whole tree to everyone.
function(quib_add_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE quib_warnings)
endfunction()
