# Writes FOLDER/files.txt, the list of the folder's files that the page reads a magazine folder
# by: one name a line, in byte order, the list itself left out.
file(GLOB entries RELATIVE ${FOLDER} ${FOLDER}/*)
list(SORT entries)
set(listing "")
foreach(entry ${entries})
    if(NOT IS_DIRECTORY ${FOLDER}/${entry} AND NOT entry STREQUAL "files.txt")
        string(APPEND listing "${entry}\n")
    endif()
endforeach()
file(WRITE ${FOLDER}/files.txt "${listing}")
