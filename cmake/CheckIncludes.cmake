# cmake -DFILES=LIST -DSTAMP=FILE -P CheckIncludes.cmake: fails, naming each
# place, when a file named in LIST (one a line) includes with quotes a header
# that the compiler would find beside the including file: a path with "..",
# an absolute path, or one that exists below the file's own folder. Such an
# include is not looked up on the include path, so it would reach past the
# headers a library is allowed. Includes are written from the top of the tree
# ("reply/ReplyTable.h"). Touches STAMP when every include is written so.
file(STRINGS ${FILES} files)
set(faults "")
foreach(file ${files})
  get_filename_component(folder ${file} DIRECTORY)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
    if(included MATCHES "(^|/)\\.\\.?(/|$)" OR IS_ABSOLUTE "${included}" OR EXISTS ${folder}/${included})
      string(APPEND faults "\n  ${file}: #include \"${included}\"")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes found beside the including file rather than from the top of the tree "
                      "(write them as \"folder/Header.h\" from the top, and link the library that owns them):"
                      "${faults}")
endif()
file(TOUCH ${STAMP})
