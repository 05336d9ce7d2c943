# The program's pictures, texts and desktop files. Included from ui/ right after tindral_ui is
# defined; attaches them to tindral_ui as a compiled-in resource and installs the desktop entry.
set(tindral_res_dir ${CMAKE_CURRENT_LIST_DIR})
set(tindral_pictures_dir ${CMAKE_CURRENT_BINARY_DIR}/pictures)
set(tindral_app_id io.github.tindral.Tindral)
set(tindral_icon_sizes 32 48 64 128 256)

set(tindral_picture_sources
  ${tindral_res_dir}/pictures/KeyboardPicture.cpp
  ${tindral_res_dir}/pictures/KeyboardPicture.h
  ${tindral_res_dir}/pictures/NotationPicture.cpp
  ${tindral_res_dir}/pictures/NotationPicture.h
)

# The drawing code, for the build-time tool below and for the tests. The notation picture is
# the engraver's drawing of the example, read by the score reader.
add_library(tindral_pictures STATIC ${tindral_picture_sources})
target_include_directories(tindral_pictures PUBLIC ${tindral_res_dir}/pictures)
target_link_libraries(tindral_pictures PUBLIC Qt6::Gui tindral_notation)

# Draws the pictures while building. It runs as part of the build, so it is compiled without
# the sanitizers of a sanitizer build: a leak report from Qt at exit would fail the build. So
# the reader's and the engraver's sources are built into it rather than their libraries.
set(tindral_make_pictures_sources ${tindral_picture_sources})
foreach(lib tindral_score tindral_notation)
  get_target_property(lib_sources ${lib} SOURCES)
  get_target_property(lib_dir ${lib} SOURCE_DIR)
  list(TRANSFORM lib_sources PREPEND ${lib_dir}/)
  list(APPEND tindral_make_pictures_sources ${lib_sources})
  list(APPEND tindral_make_pictures_includes ${lib_dir})
endforeach()
add_executable(make-pictures
  ${tindral_res_dir}/pictures/make-pictures.cpp ${tindral_make_pictures_sources})
set_property(TARGET make-pictures PROPERTY COMPILE_OPTIONS -Wall -Wextra)
set_property(TARGET make-pictures PROPERTY LINK_OPTIONS "")
target_include_directories(make-pictures PRIVATE ${tindral_res_dir}/pictures
  ${tindral_make_pictures_includes})
target_link_libraries(make-pictures PRIVATE Qt6::Gui)

set(tindral_picture_files ${tindral_pictures_dir}/example-notation.png
    ${tindral_pictures_dir}/song-notation.png)
foreach(size IN LISTS tindral_icon_sizes)
  list(APPEND tindral_picture_files ${tindral_pictures_dir}/tindral-${size}.png)
endforeach()
list(APPEND tindral_picture_files ${tindral_pictures_dir}/tindral.svg
     ${tindral_pictures_dir}/tindral-symbolic.svg)
add_custom_command(
  OUTPUT ${tindral_picture_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${tindral_pictures_dir}
  COMMAND make-pictures ${tindral_res_dir}/text/example.txt ${tindral_pictures_dir}
          ${tindral_res_dir}/text/song-example.jly
  DEPENDS make-pictures ${tindral_res_dir}/text/example.txt ${tindral_res_dir}/text/song-example.jly
  COMMENT "Drawing the notation pictures and the icons"
  VERBATIM)
# One target drives the drawing, so parallel builds never run it twice.
add_custom_target(tindral_picture_files ALL DEPENDS ${tindral_picture_files})
add_dependencies(tindral_ui tindral_picture_files)
# The main window's piano picture is drawn by the same code as the icons.
target_link_libraries(tindral_ui PUBLIC tindral_pictures)

# Resource paths: :/text/usage.txt, :/text/example.txt, :/text/manual.html (使用手册) and its
# song :/text/song-example.jly, :/pictures/example-notation.png, :/pictures/song-notation.png
# and :/icons/tindral-32.png (the window icon).
qt_add_resources(tindral_ui "tindral_texts" PREFIX "/" BASE ${tindral_res_dir}
  FILES ${tindral_res_dir}/text/usage.txt ${tindral_res_dir}/text/example.txt
        ${tindral_res_dir}/text/manual.html ${tindral_res_dir}/text/song-example.jly
        # the help window's texts in the other languages of 语言, named by the translations
        ${tindral_res_dir}/text/usage.en.txt ${tindral_res_dir}/text/example.en.txt
        ${tindral_res_dir}/text/usage.zh_TW.txt ${tindral_res_dir}/text/example.zh_TW.txt
        ${tindral_res_dir}/text/manual.en.html ${tindral_res_dir}/text/manual.zh_TW.html)
# Qt compiles each resource in a target of its own, which does not wait for tindral_ui's
# dependencies: without its own dependency on the drawing, each copy of the drawing rule runs
# beside the others and the resource compiler may read a picture while it is being written.
qt_add_resources(tindral_ui "tindral_pictures" PREFIX "/pictures" BASE ${tindral_pictures_dir}
  FILES ${tindral_pictures_dir}/example-notation.png ${tindral_pictures_dir}/song-notation.png
  OUTPUT_TARGETS tindral_picture_resources)
qt_add_resources(tindral_ui "tindral_icons" PREFIX "/icons" BASE ${tindral_pictures_dir}
  FILES ${tindral_pictures_dir}/tindral-32.png OUTPUT_TARGETS tindral_icon_resources)
foreach(resource_target IN LISTS tindral_picture_resources tindral_icon_resources)
  add_dependencies(${resource_target} tindral_picture_files)
endforeach()

# Desktop integration: the application menu entry and its icon in the hicolor theme.
install(FILES ${tindral_res_dir}/desktop/${tindral_app_id}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The song files' type (*.tindral), for file managers to open them with the program.
install(FILES ${tindral_res_dir}/desktop/${tindral_app_id}.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
foreach(size IN LISTS tindral_icon_sizes)
  install(FILES ${tindral_pictures_dir}/tindral-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${tindral_app_id}.png)
endforeach()
# The same keyboard, scalable, and in one colour for panels and dark themes.
install(FILES ${tindral_pictures_dir}/tindral.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${tindral_app_id}.svg)
install(FILES ${tindral_pictures_dir}/tindral-symbolic.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps
  RENAME ${tindral_app_id}-symbolic.svg)
