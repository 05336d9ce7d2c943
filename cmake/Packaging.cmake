# Installing Tindral as a Debian program: the manual pages, bash completion, the software
# centre's entry (AppStream metainfo), /usr/share/doc/tindral, and the Debian package itself
# (CPack's DEB generator: `make deb`, or `cpack -G DEB` in the build folder). Included from the
# top CMakeLists.txt once the programs are defined, before the tests, which check all this.
#
# Everything carries the one version of project(VERSION): the package, the manual pages and the
# metainfo's newest release, whose notes come from CHANGELOG.md.

set(TINDRAL_APP_ID io.github.tindral.Tindral)
# The desktop id io.github.tindral.Tindral is tindral.github.io reversed: the project's home on
# GitHub. The software centre fetches the screenshots of docs/ from there.
set(TINDRAL_HOMEPAGE https://github.com/tindral/tindral)
set(TINDRAL_SCREENSHOTS https://raw.githubusercontent.com/tindral/tindral/main/docs)
set(TINDRAL_MAINTAINER "Tindral maintainers <maintainers@users.noreply.c-seed-5ff50791.example>")
# The licence of LICENSE: its SPDX name for the metainfo, Debian's short name for the package's
# copyright file.
set(TINDRAL_LICENSE GPL-3.0-or-later)
set(TINDRAL_DEBIAN_LICENSE GPL-3+)

set(tindral_pkg_dir ${PROJECT_SOURCE_DIR}/packaging)
set(tindral_pkg_out ${PROJECT_BINARY_DIR}/packaging)
set(tindral_docdir ${CMAKE_INSTALL_DATADIR}/doc/tindral)  # not DOCDIR: that is doc/Tindral

# The newest release of CHANGELOG.md must be the version above.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md tindral_release REGEX "^## [0-9]" LIMIT_COUNT 1)
if(NOT tindral_release MATCHES "^## ([0-9.]+) \\(([0-9-]+)\\)$"
   OR NOT CMAKE_MATCH_1 VERSION_EQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest release is \"${tindral_release}\", but the "
                      "project's version is ${PROJECT_VERSION}: add a section "
                      "\"## ${PROJECT_VERSION} (YYYY-MM-DD)\" for it")
endif()
set(TINDRAL_RELEASE_DATE ${CMAKE_MATCH_2})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)

# /usr/share/doc/tindral: the copyright file in Debian's machine-readable form, and the changes
# of CHANGELOG.md as a Debian changelog.
configure_file(${tindral_pkg_dir}/copyright.in ${tindral_pkg_out}/copyright @ONLY)
install(FILES ${tindral_pkg_out}/copyright DESTINATION ${tindral_docdir})
add_custom_command(OUTPUT ${tindral_pkg_out}/changelog.gz
  COMMAND sh -c "awk -v package=tindral -v maintainer=\"$0\" -f \"$1\" \"$2\" | gzip -9n > \"$3\""
          ${TINDRAL_MAINTAINER} ${tindral_pkg_dir}/releases.awk ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          ${tindral_pkg_out}/changelog.gz
  DEPENDS ${tindral_pkg_dir}/releases.awk ${PROJECT_SOURCE_DIR}/CHANGELOG.md VERBATIM)
add_custom_target(tindral_changelog ALL DEPENDS ${tindral_pkg_out}/changelog.gz)
install(FILES ${tindral_pkg_out}/changelog.gz DESTINATION ${tindral_docdir})

# Manual pages from their scdoc sources, with the version in their footers; installed
# compressed, as man finds them.
find_program(TINDRAL_SCDOC scdoc)
set(tindral_man_pages tindral-cli.1 tindral.5)
if(TARGET tindral)
  list(APPEND tindral_man_pages tindral.1)
endif()
if(TINDRAL_SCDOC)
  set(tindral_man_files "")
  foreach(page IN LISTS tindral_man_pages)
    string(REGEX MATCH "[0-9]$" section ${page})
    configure_file(${PROJECT_SOURCE_DIR}/doc/${page}.scd ${tindral_pkg_out}/${page}.scd @ONLY)
    add_custom_command(OUTPUT ${tindral_pkg_out}/${page}.gz
      COMMAND sh -c "\"$0\" < \"$1\" | sed -f \"$2\" | gzip -9n > \"$3\"" ${TINDRAL_SCDOC}
              ${tindral_pkg_out}/${page}.scd ${tindral_pkg_dir}/cjk-breaks.sed
              ${tindral_pkg_out}/${page}.gz
      DEPENDS ${tindral_pkg_out}/${page}.scd ${tindral_pkg_dir}/cjk-breaks.sed
      COMMENT "Manual page ${page}" VERBATIM)
    list(APPEND tindral_man_files ${tindral_pkg_out}/${page}.gz)
    install(FILES ${tindral_pkg_out}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
  add_custom_target(tindral_man_pages ALL DEPENDS ${tindral_man_files})
else()
  message(WARNING "scdoc not found: no manual pages (scripts/install-deps.sh installs it)")
endif()

# Bash completion, loaded by bash-completion when the command is first completed.
install(FILES ${tindral_pkg_dir}/completion/tindral-cli
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
if(TARGET tindral)
  install(FILES ${tindral_pkg_dir}/completion/tindral
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

  # The software centre's entry, for the desktop entry that resources/resources.cmake installs.
  execute_process(COMMAND awk -f ${tindral_pkg_dir}/releases.awk ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    OUTPUT_VARIABLE TINDRAL_RELEASES OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tindral_pkg_dir}/releases.awk)
  configure_file(${PROJECT_SOURCE_DIR}/resources/desktop/${TINDRAL_APP_ID}.metainfo.xml.in
    ${tindral_pkg_out}/${TINDRAL_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${tindral_pkg_out}/${TINDRAL_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The Debian package: tindral_VERSION_ARCH.deb, installing under /usr. Its library
# dependencies are computed by dpkg-shlibdeps; the ones no linker sees are listed here: a
# General MIDI SoundFont (the built-in synthesizer looks in /usr/share/sounds/sf2), Qt's
# platform plugins for the window, and a Chinese font for its labels.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tindral)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TINDRAL_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tindral_VERSION_ARCH.deb
find_program(TINDRAL_DPKG dpkg)
if(TINDRAL_DPKG)
  execute_process(COMMAND ${TINDRAL_DPKG} --print-architecture
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "timgm6mb-soundfont | fluid-soundfont-gm, qt6-qpa-plugins, fonts-noto-cjk | fonts-wqy-microhei")
# FluidR3_GM sounds better (Debian's default-GM.sf2, which the program takes first, is FluidR3_GM
# when it is installed); Qt's dialogs in Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fluid-soundfont-gm, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TINDRAL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for tunes in numbered musical notation (jianpu)")
set(CPACK_PACKAGE_DESCRIPTION
"Tindral plays tunes written in numbered musical notation (jianpu, 简谱) from
plain text files. Sixteen rows, each with its own score file, instrument and
volume, sound together through the built-in FluidSynth synthesizer or a system
MIDI port. A score view prints the rows in numbered notation and lights the
sounding notes; an editor beside it engraves every keystroke.
.
The command-line companion tindral-cli exports scores as MIDI, WAV, MusicXML,
SVG, PNG and PDF, imports MusicXML, and checks scores for likely mistakes.")
include(CPack)
