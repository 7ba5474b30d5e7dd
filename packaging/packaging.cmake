# The installed layout and the Debian package. Included at the end of the top-level
# CMakeLists.txt, when every program target exists; zentrel-tool is only there when the GUI was
# built, and its desktop entry and icons go with it.
#
#   bin/zentrel-cli, bin/zentrel-sim, bin/zentrel-tool      (install() in apps/*/CMakeLists.txt)
#   share/applications/zentrel-tool.desktop
#   share/icons/hicolor/NxN/apps/zentrel-tool.png           (scaled from ui/resources/logo.png)
#   lib/udev/rules.d/70-zentrel-tracker.rules
#   share/man/man1/zentrel-{tool,sim}.1.gz                 (help2man, from each program's --help)
#   share/man/man1/zentrel-cli.1.gz                        (zentrel-cli --man: its commands' pages)
#   share/bash-completion/completions/zentrel-cli          (zentrel-cli --completion-script)
#   share/doc/zentrel-tool/copyright, changelog.gz
#   share/doc/zentrel-tool/guide/index.html, images/         (the technician's guide, docs/)
#
# The package: `cpack -G DEB` in the build folder, or scripts/package.

set(ZENTREL_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

# Not lib/<multiarch>: udev reads its rules from this fixed place under the prefix (/usr/lib on
# a merged-/usr system, which is what the package installs into).
install(FILES ${ZENTREL_PACKAGING_DIR}/70-zentrel-tracker.rules DESTINATION lib/udev/rules.d)

if(TARGET zentrel-tool)
  install(FILES ${ZENTREL_PACKAGING_DIR}/zentrel-tool.desktop DESTINATION share/applications)

  set(zentrel_logo ${PROJECT_SOURCE_DIR}/ui/resources/logo.png)
  if(EXISTS ${zentrel_logo})
    find_package(Qt6 REQUIRED COMPONENTS Gui)
    add_executable(zentrel_make_icons ${PROJECT_SOURCE_DIR}/tools/make_icons.cpp)
    target_link_libraries(zentrel_make_icons PRIVATE Qt6::Gui)
    # A build tool, not part of the product: a sanitizer build must not fail on what Qt leaves
    # allocated at exit.
    if(ZENTREL_SANITIZE)
      target_compile_options(zentrel_make_icons PRIVATE -fno-sanitize=all)
      target_link_options(zentrel_make_icons PRIVATE -fno-sanitize=all)
    endif()
    set(zentrel_icon_sizes 16 22 24 32 48 64 128 256 512)
    set(zentrel_icon_dir ${CMAKE_BINARY_DIR}/icons)
    set(zentrel_icons)
    foreach(size ${zentrel_icon_sizes})
      list(APPEND zentrel_icons ${zentrel_icon_dir}/hicolor/${size}x${size}/apps/zentrel-tool.png)
    endforeach()
    add_custom_command(
      OUTPUT ${zentrel_icons}
      COMMAND zentrel_make_icons ${zentrel_logo} ${zentrel_icon_dir} zentrel-tool ${zentrel_icon_sizes}
      DEPENDS zentrel_make_icons ${zentrel_logo}
      COMMENT "Scaling the logo to the hicolor icon sizes"
      VERBATIM)
    add_custom_target(zentrel_icons ALL DEPENDS ${zentrel_icons})
    install(DIRECTORY ${zentrel_icon_dir}/hicolor DESTINATION share/icons)
  else()
    message(WARNING "ui/resources/logo.png is missing: zentrel-tool is installed without icons")
  endif()
endif()

# Manual pages, made from each program's --help (zentrel-cli's from its commands' pages) so they
# never say something else. The programs run at build time, so not when cross-compiling; without
# help2man there are none (the package test then fails on their absence). help2man must read the help as UTF-8 (it has Russian in it),
# Qt must not look for a display, and a sanitizer build must not fail on what a program leaves
# allocated at exit.
find_program(HELP2MAN help2man)
if(HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
  set(zentrel_man_dir ${CMAKE_BINARY_DIR}/man)
  file(MAKE_DIRECTORY ${zentrel_man_dir})
  set(zentrel_man_pages)
  function(zentrel_man_page program summary)
    if(NOT TARGET ${program})
      return()
    endif()
    set(page ${zentrel_man_dir}/${program}.1)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
              ${HELP2MAN} --locale=C.UTF-8 --no-info --section=1 --name=${summary} --version-string=${PROJECT_VERSION}
              --output=${page} $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${page}
      DEPENDS ${program}
      COMMENT "Manual page of ${program}"
      VERBATIM)
    set(zentrel_man_pages ${zentrel_man_pages} ${page}.gz PARENT_SCOPE)
  endfunction()
  zentrel_man_page(zentrel-tool "service tool for Zentrel BLE sensors behind a Kyrrel tracker")
  # The CLI writes its own page, from the same text as its help for each command.
  set(page ${zentrel_man_dir}/zentrel-cli.1)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:zentrel-cli> -DARGUMENT=--man -DOUTPUT=${page}
            -P ${ZENTREL_PACKAGING_DIR}/program_output.cmake
    COMMAND gzip -9nf ${page}
    DEPENDS zentrel-cli ${ZENTREL_PACKAGING_DIR}/program_output.cmake
    COMMENT "Manual page of zentrel-cli"
    VERBATIM)
  list(APPEND zentrel_man_pages ${page}.gz)
  zentrel_man_page(zentrel-sim "simulated Kyrrel tracker and Zentrel sensor for training, demos and tests")
  add_custom_target(zentrel_man_pages ALL DEPENDS ${zentrel_man_pages})
  install(FILES ${zentrel_man_pages} DESTINATION share/man/man1)
else()
  message(WARNING "help2man is missing (or the programs cannot run here): no manual pages")
endif()

# Bash completion of zentrel-cli, made by the program from its commands' pages; bash-completion
# loads it from this folder by the command's name.
if(NOT CMAKE_CROSSCOMPILING)
  set(zentrel_completion ${CMAKE_BINARY_DIR}/completion/zentrel-cli)
  add_custom_command(
    OUTPUT ${zentrel_completion}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:zentrel-cli> -DARGUMENT=--completion-script
            -DOUTPUT=${zentrel_completion} -P ${ZENTREL_PACKAGING_DIR}/program_output.cmake
    DEPENDS zentrel-cli ${ZENTREL_PACKAGING_DIR}/program_output.cmake
    COMMENT "Bash completion of zentrel-cli"
    VERBATIM)
  add_custom_target(zentrel_completion ALL DEPENDS ${zentrel_completion})
  install(FILES ${zentrel_completion} DESTINATION share/bash-completion/completions)
endif()

# Debian wants the copyright and a compressed changelog in the package's documentation folder.
set(zentrel_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${zentrel_changelog}
  COMMAND ${CMAKE_COMMAND} -E copy ${ZENTREL_PACKAGING_DIR}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${ZENTREL_PACKAGING_DIR}/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(zentrel_changelog ALL DEPENDS ${zentrel_changelog})
install(FILES ${ZENTREL_PACKAGING_DIR}/copyright ${zentrel_changelog} DESTINATION share/doc/zentrel-tool)
if(TARGET zentrel_guide)  # F1 in zentrel-tool opens it from here
  install(FILES ${ZENTREL_GUIDE_DIR}/index.html DESTINATION share/doc/zentrel-tool/guide)
  install(DIRECTORY ${ZENTREL_GUIDE_DIR}/images DESTINATION share/doc/zentrel-tool/guide)
endif()

# --- Debian package ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zentrel-tool)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZentrelTool")
set(CPACK_PACKAGE_CONTACT "ZentrelTool maintainers <maintainers@zentrel-tool.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool for Zentrel BLE sensors behind a Kyrrel tracker")
# Lines of at most 80 characters, as Debian's checker wants them.
set(CPACK_PACKAGE_DESCRIPTION
    "ZentrelTool reads and sets up Zentrel BLE fuel-level and tilt-angle sensors\n"
    "through a Kyrrel vehicle tracker, over the tracker's USB serial port or the\n"
    "configuration server. The package holds the Qt GUI zentrel-tool (when built),\n"
    "the command-line program zentrel-cli, the simulated tracker zentrel-sim and a\n"
    "udev rule that gives the logged-in user the tracker's port and keeps\n"
    "ModemManager away from it.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # zentrel-tool_1.5.1_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; what the dynamic linker cannot see
# is named here: Qt loads its platform plugins (xcb, wayland) at run time, and without them the
# GUI does not start.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET zentrel-tool)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
endif()
# The desktop keyring for stored passwords is loaded at run time when present (else they stay in
# the settings file), so the dynamic linker cannot name it either.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsecret-1-0")
# Reload udev after install and removal so the rule takes effect for a tracker already plugged in.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${ZENTREL_PACKAGING_DIR}/postinst ${ZENTREL_PACKAGING_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
