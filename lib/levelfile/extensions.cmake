# The extensions of the eight level files, read from the file table of the
# level file library (files[] in levelfile.cpp), so that the scripts, the
# web page and its build never spell them out. Sets
#
#   LEVELFILE_EXTENSIONS  ".lvz;.lva;..." in the table's order (the order
#                         the whole level is saved in)
#
# and writes levelfile_extensions(<file> TEXT|JS) on request. The library's
# own test checks that what is written here equals the compiled table.
set(LEVELFILE_SOURCE ${CMAKE_CURRENT_LIST_DIR}/levelfile.cpp)
set(LEVELFILE_HEADER ${CMAKE_CURRENT_LIST_DIR}/levelfile.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LEVELFILE_SOURCE} ${LEVELFILE_HEADER})

file(READ ${LEVELFILE_SOURCE} levelfile_text)
string(REGEX MATCH "filelayout files\\[numfiles\\] = {[^;]*};" levelfile_table "${levelfile_text}")
string(REGEX MATCHALL "{\"\\.[A-Za-z0-9]+\"" levelfile_entries "${levelfile_table}")
set(LEVELFILE_EXTENSIONS)
foreach(entry ${levelfile_entries})
  string(REGEX REPLACE "^{\"(.*)\"$" "\\1" extension "${entry}")
  list(APPEND LEVELFILE_EXTENSIONS ${extension})
endforeach()

# As many as the header's enum fileid names files (numfiles ends it).
file(READ ${LEVELFILE_HEADER} levelfile_text)
string(REGEX MATCH "enum fileid {([^}]*)}" levelfile_enum "${levelfile_text}")
string(REGEX MATCHALL "[a-z0-9_]+" levelfile_ids "${CMAKE_MATCH_1}")
list(REMOVE_ITEM levelfile_ids numfiles)
list(LENGTH levelfile_ids levelfile_count)
list(LENGTH LEVELFILE_EXTENSIONS levelfile_found)
if(levelfile_count EQUAL 0 OR NOT levelfile_found EQUAL levelfile_count)
  message(FATAL_ERROR "Found ${levelfile_found} level file extensions in the file table of "
    "${LEVELFILE_SOURCE}, but ${levelfile_count} files in enum fileid of ${LEVELFILE_HEADER}: "
    "update lib/levelfile/extensions.cmake to read the table.")
endif()
unset(levelfile_text)

# levelfile_extensions(<file> TEXT): one extension a line, without the dot
# (for the shell scripts: for ext in $(cat <file>)).
# levelfile_extensions(<file> JS): a script that sets the global
# LEVELFILE_EXTENSIONS to the list, dots included (for the web page).
# The file is rewritten only when its contents change.
function(levelfile_extensions file format)
  if(format STREQUAL "TEXT")
    list(TRANSFORM LEVELFILE_EXTENSIONS REPLACE "^\\." "" OUTPUT_VARIABLE names)
    list(JOIN names "\n" content)
    string(APPEND content "\n")
  elseif(format STREQUAL "JS")
    list(JOIN LEVELFILE_EXTENSIONS "', '" content)
    set(content "// The level file extensions in save order, from the level file library's\n// file table (written by the build).\nconst LEVELFILE_EXTENSIONS = ['${content}'];\n")
  else()
    message(FATAL_ERROR "levelfile_extensions: format TEXT or JS, not ${format}")
  endif()
  file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
endfunction()
