# Shipping Brindlemoor: the Samples folder beside the executables in the
# build tree, and the installed layout.
#
# Installed layout (paths under the install prefix):
#   lib/brindlemoor/brindlemoor             the window program
#   lib/brindlemoor/brindlemoor-cli         the command-line tool
#   lib/brindlemoor/Samples/                the example files
#   <bindir>/brindlemoor, brindlemoor-cli   symbolic links to the two above
#   share/applications/brindlemoor.desktop
#   share/icons/hicolor/<n>x<n>/apps/brindlemoor.png, scalable/apps/brindlemoor.svg
#   share/doc/brindlemoor/README.md, copyright, changelog.gz
# and, from documentation.cmake, the manual pages, shell completion and
# AppStream data.
# The programs find Samples in their own folder, which they learn from
# /proc/self/exe; the kernel resolves the links in bin, so starting them
# through the links finds the program folder.

set(BRINDLEMOOR_ASSETS_DIR ${PROJECT_SOURCE_DIR}/assets)
# The programs' own folder: not the multiarch library folder, which holds
# shared libraries, but one folder of their own as Debian keeps them.
set(BRINDLEMOOR_PROGRAM_DIR lib/brindlemoor CACHE STRING
    "Folder of the programs and their Samples, relative to the install prefix")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# --- Samples beside the executables of the build tree ---------------------
# Copied again whenever a sample is added, changed or removed, so the folder
# always mirrors assets/Samples exactly.
file(GLOB BRINDLEMOOR_SAMPLE_FILES CONFIGURE_DEPENDS ${BRINDLEMOOR_ASSETS_DIR}/Samples/*)
set(BRINDLEMOOR_SAMPLES_STAMP ${CMAKE_BINARY_DIR}/brindlemoor_samples.stamp)
add_custom_command(
  OUTPUT ${BRINDLEMOOR_SAMPLES_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Samples
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${BRINDLEMOOR_ASSETS_DIR}/Samples
          ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Samples
  COMMAND ${CMAKE_COMMAND} -E touch ${BRINDLEMOOR_SAMPLES_STAMP}
  DEPENDS ${BRINDLEMOOR_SAMPLE_FILES}
  COMMENT "Copying the sample files beside the executables"
  VERBATIM)
add_custom_target(brindlemoor_samples ALL DEPENDS ${BRINDLEMOOR_SAMPLES_STAMP})

# --- The program folder ----------------------------------------------------
set(BRINDLEMOOR_PROGRAMS)
foreach(program brindlemoor brindlemoor-cli)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${BRINDLEMOOR_PROGRAM_DIR})
    list(APPEND BRINDLEMOOR_PROGRAMS ${program})
  endif()
endforeach()
install(DIRECTORY ${BRINDLEMOOR_ASSETS_DIR}/Samples DESTINATION ${BRINDLEMOOR_PROGRAM_DIR})

# --- Links in bin ----------------------------------------------------------
# Relative links keep the installed tree movable (and DESTDIR staging right);
# an absolute bindir or program folder gets an absolute link.
if(IS_ABSOLUTE "${BRINDLEMOOR_PROGRAM_DIR}")
  set(BRINDLEMOOR_LINK_TARGET_DIR "${BRINDLEMOOR_PROGRAM_DIR}")
elseif(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  set(BRINDLEMOOR_LINK_TARGET_DIR "${CMAKE_INSTALL_PREFIX}/${BRINDLEMOOR_PROGRAM_DIR}")
else()
  file(RELATIVE_PATH BRINDLEMOOR_LINK_TARGET_DIR
       "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${BRINDLEMOOR_PROGRAM_DIR}")
endif()
foreach(program ${BRINDLEMOOR_PROGRAMS})
  install(CODE "
    set(link_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    if(IS_ABSOLUTE \"${CMAKE_INSTALL_BINDIR}\")
      set(link_dir \"\$ENV{DESTDIR}${CMAKE_INSTALL_BINDIR}\")
    endif()
    file(MAKE_DIRECTORY \"\${link_dir}\")
    message(STATUS \"Installing: \${link_dir}/${program} -> ${BRINDLEMOOR_LINK_TARGET_DIR}/${program}\")
    file(REMOVE \"\${link_dir}/${program}\")
    file(CREATE_LINK \"${BRINDLEMOOR_LINK_TARGET_DIR}/${program}\" \"\${link_dir}/${program}\"
         SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link_dir}/${program}\")
  ")
endforeach()

# --- Desktop entry and icons -----------------------------------------------
install(FILES ${BRINDLEMOOR_ASSETS_DIR}/brindlemoor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 32 48 128 256)
  install(FILES ${BRINDLEMOOR_ASSETS_DIR}/icons/brindlemoor-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME brindlemoor.png)
endforeach()
install(FILES ${BRINDLEMOOR_ASSETS_DIR}/icons/brindlemoor.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# --- Documents -----------------------------------------------------------------
# The changelog in Debian's form, compressed as Debian keeps it.
set(BRINDLEMOOR_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${BRINDLEMOOR_CHANGELOG}
  COMMAND gzip -9n --stdout ${PROJECT_SOURCE_DIR}/packaging/changelog > ${BRINDLEMOOR_CHANGELOG}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog")
add_custom_target(brindlemoor_changelog ALL DEPENDS ${BRINDLEMOOR_CHANGELOG})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${BRINDLEMOOR_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brindlemoor)

# Warnings of Debian's package checker that are kept on purpose, each with
# its reason.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME brindlemoor)

include(${CMAKE_CURRENT_LIST_DIR}/documentation.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)

# --- Test of the installed tree ---------------------------------------------
add_test(NAME install_tree
         COMMAND ${PROJECT_SOURCE_DIR}/tests/install_test.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR}
                 ${CMAKE_INSTALL_BINDIR} ${BRINDLEMOOR_PROGRAM_DIR})
set_tests_properties(install_tree PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
