# Include roots: each library shows its users only the headers it means to, so that including anything
# else fails to compile instead of resting on habit. A root is a folder in the build tree holding links to
# those headers at their paths below the source root, so "platform/world.h" still names
# platform/world.h while the rest of the tree stays out of reach.

# Makes `target` (an INTERFACE library) the owner of an include root holding `headers`, given as paths
# below the source root (globs allowed); whoever links it may include those headers and no others of ours.
# A folder named as a header brings in everything below it.
function(fieldhop_include_root target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  # Made afresh on every configure, so a deleted or renamed header does not linger in the root.
  file(REMOVE_RECURSE ${root})
  foreach(pattern ${ARGN})
    file(GLOB matches LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${pattern})
    if(NOT matches)
      message(FATAL_ERROR "include root ${target}: nothing matches ${pattern}")
    endif()
    foreach(header ${matches})
      file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${header})
      get_filename_component(folder ${root}/${path} DIRECTORY)
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${header} ${root}/${path} SYMBOLIC)
    endforeach()
  endforeach()
  target_include_directories(${target} INTERFACE ${root})
endfunction()
