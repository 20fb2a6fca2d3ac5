# What Qt's programs load on Windows, laid beside them: Qt's DLLs, the
# platform and style plugins in folders of their own, and the MinGW
# run-time DLLs that Qt's DLLs and ours share. Copied into the build's
# program folder, where the tests run under Wine, and installed with the
# window.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
set(bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

set(runtime_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "The MinGW run-time ${dll} is not found")
  endif()
  list(APPEND runtime_dlls ${path})
endforeach()
set(qt_dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
set(platform_plugin $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>)
set(style_plugin $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>)

# The tests' own: Qt Test, and the platform that draws without a screen.
add_custom_target(quorvin_qt_runtime
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}/platforms ${bin}/styles
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${runtime_dlls} ${qt_dlls}
          $<TARGET_FILE:Qt6::Test> ${bin}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${platform_plugin}
          $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin> ${bin}/platforms
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${style_plugin} ${bin}/styles
  VERBATIM)
add_dependencies(quorvin quorvin_qt_runtime)

install(FILES ${runtime_dlls} ${qt_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT quorvin)
install(FILES ${platform_plugin} DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms COMPONENT quorvin)
install(FILES ${style_plugin} DESTINATION ${CMAKE_INSTALL_BINDIR}/styles COMPONENT quorvin)
# Packages strip what they hold, and cpack strips the programs; these DLLs,
# installed as files, are stripped here when it asks (as `cmake --install
# --strip` does).
set(stripped platforms/$<TARGET_FILE_NAME:Qt6::QWindowsIntegrationPlugin>
    styles/$<TARGET_FILE_NAME:Qt6::QWindowsVistaStylePlugin> $<TARGET_FILE_NAME:Qt6::Core>
    $<TARGET_FILE_NAME:Qt6::Gui> $<TARGET_FILE_NAME:Qt6::Widgets>)
foreach(dll ${runtime_dlls})
  get_filename_component(name ${dll} NAME)
  list(APPEND stripped ${name})
endforeach()
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(dll ${stripped})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${dll}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()" COMPONENT quorvin)
