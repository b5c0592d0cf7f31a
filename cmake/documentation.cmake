# Manual pages, shell completion and AppStream data, built and installed
# beside the programs.
#
#   <mandir>/man1/brindlemoor-cli.1.gz, brindlemoor.1.gz
#   share/bash-completion/completions/brindlemoor-cli
#   share/zsh/vendor-completions/_brindlemoor-cli
#   share/metainfo/io.github.brindlemoor.Brindlemoor.metainfo.xml
#
# The options on brindlemoor-cli's page are made from its --help by
# help2man, so there is one text for them; man/*.h2m adds what --help does
# not say.

option(BRINDLEMOOR_BUILD_MANPAGES "Make the manual pages (needs help2man)" ON)
set(BRINDLEMOOR_METAINFO io.github.brindlemoor.Brindlemoor.metainfo.xml)
set(BRINDLEMOOR_MAN_DIR ${CMAKE_BINARY_DIR}/man)

# --- Manual pages ------------------------------------------------------------
if(BRINDLEMOOR_BUILD_MANPAGES AND TARGET brindlemoor-cli)
  find_program(HELP2MAN_EXECUTABLE help2man)
  if(NOT HELP2MAN_EXECUTABLE)
    message(FATAL_ERROR "help2man is needed for the manual pages: install the Debian package "
                        "help2man, or configure with -DBRINDLEMOOR_BUILD_MANPAGES=OFF")
  endif()
  set(man_sources ${PROJECT_SOURCE_DIR}/man)
  set(man_script ${PROJECT_SOURCE_DIR}/cmake/make_man_page.cmake)
  set(BRINDLEMOOR_MAN_PAGES ${BRINDLEMOOR_MAN_DIR}/brindlemoor-cli.1.gz)
  add_custom_command(
    OUTPUT ${BRINDLEMOOR_MAN_DIR}/brindlemoor-cli.1.gz ${BRINDLEMOOR_MAN_DIR}/brindlemoor-cli.1
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BRINDLEMOOR_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${HELP2MAN_EXECUTABLE}
            -DPROGRAM=$<TARGET_FILE:brindlemoor-cli>
            "-DINCLUDES=${man_sources}/brindlemoor-cli.h2m$<SEMICOLON>${man_sources}/conversions.h2m"
            -DOUTPUT=${BRINDLEMOOR_MAN_DIR}/brindlemoor-cli.1.gz -P ${man_script}
    DEPENDS brindlemoor-cli ${man_sources}/brindlemoor-cli.h2m ${man_sources}/conversions.h2m
            ${man_script}
    COMMENT "Making the manual page brindlemoor-cli(1)"
    VERBATIM)
  if(TARGET brindlemoor)
    list(APPEND BRINDLEMOOR_MAN_PAGES ${BRINDLEMOOR_MAN_DIR}/brindlemoor.1.gz)
    add_custom_command(
      OUTPUT ${BRINDLEMOOR_MAN_DIR}/brindlemoor.1.gz ${BRINDLEMOOR_MAN_DIR}/brindlemoor.1
      COMMAND ${CMAKE_COMMAND} -E make_directory ${BRINDLEMOOR_MAN_DIR}
      COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${man_sources}/brindlemoor.1.in
              -DCONVERSIONS=${man_sources}/conversions.h2m
              -DPROJECT_VERSION=${PROJECT_VERSION}
              -DOUTPUT=${BRINDLEMOOR_MAN_DIR}/brindlemoor.1.gz -P ${man_script}
      DEPENDS ${man_sources}/brindlemoor.1.in ${man_sources}/conversions.h2m ${man_script}
      COMMENT "Making the manual page brindlemoor(1)"
      VERBATIM)
  endif()
  add_custom_target(brindlemoor_man_pages ALL DEPENDS ${BRINDLEMOOR_MAN_PAGES})
  install(FILES ${BRINDLEMOOR_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# --- Shell completion --------------------------------------------------------
if(TARGET brindlemoor-cli)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/brindlemoor-cli.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME brindlemoor-cli)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/_brindlemoor-cli
          DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
endif()

# --- AppStream ---------------------------------------------------------------
if(TARGET brindlemoor)
  install(FILES ${BRINDLEMOOR_ASSETS_DIR}/${BRINDLEMOOR_METAINFO}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# --- Tests -------------------------------------------------------------------
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND BRINDLEMOOR_BUILD_MANPAGES AND TARGET brindlemoor-cli)
  add_test(NAME cli_help_pages_completion_agree
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/cli_docs_test.py
                   $<TARGET_FILE:brindlemoor-cli> ${BRINDLEMOOR_MAN_DIR} ${PROJECT_SOURCE_DIR})
endif()
if(TARGET brindlemoor-cli)
  add_test(NAME bash_completion
           COMMAND ${PROJECT_SOURCE_DIR}/tests/completion_test.sh
                   ${PROJECT_SOURCE_DIR}/completion/brindlemoor-cli.bash
                   $<TARGET_FILE:brindlemoor-cli>)
  set_tests_properties(bash_completion PROPERTIES SKIP_RETURN_CODE 77)
endif()
add_test(NAME desktop_entry_and_appstream_valid
         COMMAND ${PROJECT_SOURCE_DIR}/tests/metadata_test.sh ${BRINDLEMOOR_ASSETS_DIR}
                 ${BRINDLEMOOR_METAINFO} ${PROJECT_SOURCE_DIR}/packaging/changelog
                 ${PROJECT_VERSION})
