# cmake -DSHIPPED=<folder of the shipped data files> -DFOLDER=<program folder> -P CopyMissingDataFiles.cmake
# The build's step for the files of the program folder that become the user's: the databases
# (history, templates, settings), the area file (where a user puts sorting-code data) and qelv.xml
# (the start document of every template, which a site may adapt). Each file
# the build ships is copied in when the program folder lacks it, and left exactly as it is when it
# is there, whatever changed in the tree: a newer schema reaches an existing database through the
# program's own schema steps when it opens it.
if(NOT IS_DIRECTORY "${SHIPPED}" OR NOT FOLDER)
  message(FATAL_ERROR "usage: cmake -DSHIPPED=<folder> -DFOLDER=<program folder> -P CopyMissingDataFiles.cmake")
endif()

file(GLOB_RECURSE _files RELATIVE "${SHIPPED}" "${SHIPPED}/*")
# What a maker left of a file it did not finish is no shipped file.
list(FILTER _files EXCLUDE REGEX "\\.building$")
foreach(_relative IN LISTS _files)
  set(_target "${FOLDER}/${_relative}")
  # Whatever stands under the name (a file, a folder, a link, even a broken one) is the user's.
  if(EXISTS "${_target}" OR IS_SYMLINK "${_target}")
    continue()
  endif()
  message(STATUS "Making ${_relative}")
  get_filename_component(_folder "${_target}" DIRECTORY)
  file(MAKE_DIRECTORY "${_folder}")
  # Copied beside and renamed in place: a cut copy never stands under the name, and the rename
  # refuses a name that came meanwhile.
  file(COPY_FILE "${SHIPPED}/${_relative}" "${_target}.copying")
  file(RENAME "${_target}.copying" "${_target}" NO_REPLACE RESULT _result)
  # CMake 3.25 renames without replacing by a hard link and leaves the old name behind.
  file(REMOVE "${_target}.copying")
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "Could not make ${_target}: ${_result}")
  endif()
endforeach()
