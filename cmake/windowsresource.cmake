# quorvin_windows_resource(TARGET DESCRIPTION [ICON])
# Gives a Windows program its version resource, and ICON (an .ico file,
# made by the build or not) as the program's icon in Explorer and as the
# default icon of its windows.
function(quorvin_windows_resource target description)
  set(name ${target})
  set(version ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} 0 0)
  if(PROJECT_VERSION_PATCH)
    list(INSERT version 2 ${PROJECT_VERSION_PATCH})
    list(REMOVE_AT version 3)
  endif()
  string(REPLACE ";" "," version_commas "${version}")
  set(icon_line "")
  if(ARGC GREATER 2)
    # Qt looks for this name when a window is given no icon of its own.
    set(icon_line "IDI_ICON1 ICON \"${ARGV2}\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  if(ARGC GREATER 2)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ARGV2})
  endif()
endfunction()
