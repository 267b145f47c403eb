# Installing and packaging, checked on the installed files and on the Debian package, which
# these scripts make from the built tree. Both install into the same build tree's manifest.
add_test(NAME e2e_install_files
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/install_files.sh $<TARGET_FILE:emberlyn>
          ${CMAKE_BINARY_DIR})
set_tests_properties(e2e_install_files PROPERTIES RESOURCE_LOCK install_tree)

# dpkg installs into a throwaway root; the installed program runs in an X server of its own.
add_test(NAME e2e_install_package
  COMMAND ${OWN_SESSION} bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/install_package.sh $<TARGET_FILE:emberlyn>
          ${CMAKE_BINARY_DIR})
set_tests_properties(e2e_install_package PROPERTIES LABELS gui
  RESOURCE_LOCK install_tree
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# lintian on the Debian package made from the built tree; needs no root. A sanitizer build's
# package ships nowhere and packs by the same rules, so only the release build runs it.
if(NOT EMBERLYN_SANITIZE)
  add_test(NAME e2e_lintian
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/lintian.sh $<TARGET_FILE:emberlyn>
            ${CMAKE_BINARY_DIR})
  # Packing and lintian's checks take minutes on a busy machine.
  set_tests_properties(e2e_lintian PROPERTIES RESOURCE_LOCK install_tree TIMEOUT 1200)
endif()
