# Debian packages from `cpack -G DEB`: quorvin (the window) and
# quorvin-check (the command line alone, without Qt). On Windows,
# `cpack -G NSIS` and `cpack -G ZIP`: an installer and a folder that runs
# where it is unpacked, each holding both programs.

set(CPACK_PACKAGE_NAME quorvin)
set(CPACK_PACKAGE_VENDOR "the Quorvin team")
set(CPACK_PACKAGE_CONTACT "The Quorvin team <dev@quorvin.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.quorvin.example/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_COMPONENTS_ALL quorvin-check)
if(QUORVIN_GUI)
  list(APPEND CPACK_COMPONENTS_ALL quorvin)
endif()
# CPack indents the lines behind the summary and turns empty ones into " .".
set(CPACK_COMPONENT_QUORVIN_DESCRIPTION
    "checksum list verifier with a window
Quorvin verifies a set of files against a checksum list: an SFV list
(CRC-32), a PAR version 1 file (MD5), a checksum file as md5sum, sha256sum
or b2sum write them (MD5, SHA-1, SHA-2, BLAKE2b), or a PAR2 set (MD5, and
whether its recovery slices can repair what is damaged). It lists the files
in a table, checks each one, marks it good, bad or missing, remembers
verified files in a cache file beside the list, and reports what is missing.

This package holds the window program, quorvin.")
set(CPACK_COMPONENT_QUORVIN-CHECK_DESCRIPTION
    "checksum list verifier for the command line
Quorvin verifies a set of files against a checksum list: an SFV list
(CRC-32), a PAR version 1 file (MD5), a checksum file as md5sum, sha256sum
or b2sum write them (MD5, SHA-1, SHA-2, BLAKE2b), or a PAR2 set, and
remembers verified files in a cache file beside the list.

This package holds the command-line program, quorvin-check, which needs
no window toolkit.")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_QUORVIN_PACKAGE_NAME quorvin)
set(CPACK_DEBIAN_QUORVIN-CHECK_PACKAGE_NAME quorvin-check)
# The window cannot show without a platform plugin, which is loaded at run
# time and so escapes the shared-library scan.
set(CPACK_DEBIAN_QUORVIN_PACKAGE_DEPENDS qt6-qpa-plugins)

if(WIN32)
  set(CPACK_GENERATOR NSIS ZIP)
  # One installer and one zip of both programs.
  set(CPACK_MONOLITHIC_INSTALL ON)
  unset(CPACK_COMPONENTS_ALL)
  set(CPACK_PACKAGE_FILE_NAME quorvin-${PROJECT_VERSION}-win64)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY Quorvin)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt
          COMPONENT quorvin-check)
  # A 64-bit installer for 64-bit programs: it runs where they run, on a
  # Windows or a Wine without 32-bit support too.
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_NSIS_PACKAGE_NAME Quorvin)
  set(CPACK_NSIS_DISPLAY_NAME Quorvin)
  set(CPACK_NSIS_URL_INFO_ABOUT ${CPACK_PACKAGE_HOMEPAGE_URL})
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  if(QUORVIN_GUI)
    # The Start-menu entry; the programs sit at the top of the folder.
    set(CPACK_PACKAGE_EXECUTABLES quorvin Quorvin)
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    set(CPACK_NSIS_INSTALLED_ICON_NAME quorvin.exe)
    set(CPACK_NSIS_MUI_ICON ${PROJECT_BINARY_DIR}/src/app/quorvin.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_BINARY_DIR}/src/app/quorvin.ico)
  endif()
else()
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

include(CPack)
