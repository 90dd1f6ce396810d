# The program's name on the desktop and its icon, which every native build needs: the window
# carries both (src/platform/window/), and packaging/packaging.cmake installs them.
#
# The application ID names the desktop file, the metainfo and the icons, and is the window's
# class (X11 WM_CLASS, Wayland app ID) by which a desktop matches the window to its entry;
# desktops key pinned launchers, settings and software-centre pages to it, so it stays as it is
# once released (docs/installing.md).
set(ZELK_APP_ID org.zelk.viewer)

# The icons, drawn with the viewer's own glyphs and palette (tools/icon_generator.cpp), and the
# same picture as C++ source for the window: library zelk_window_icon, header window_icon.h.
set(ZELK_ICON_SIZES_PX 16 24 32 48 64 128 256)
set(ZELK_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
set(ZELK_ICON_DIR ${ZELK_PACKAGING_DIR}/icons)
set(ZELK_WINDOW_ICON_DIR ${CMAKE_BINARY_DIR}/generated/window_icon)
set(ZELK_WINDOW_ICON_H ${ZELK_WINDOW_ICON_DIR}/window_icon.h)
set(ZELK_WINDOW_ICON_CPP ${ZELK_WINDOW_ICON_DIR}/window_icon.cpp)
set(icon_files)
foreach(size ${ZELK_ICON_SIZES_PX})
    list(APPEND icon_files ${ZELK_ICON_DIR}/hicolor/${size}x${size}/apps/${ZELK_APP_ID}.png)
endforeach()
add_executable(icon_generator ${CMAKE_SOURCE_DIR}/tools/icon_generator.cpp)
target_compile_options(icon_generator PRIVATE ${ZELK_WARNINGS})
target_link_libraries(icon_generator PRIVATE zelk_display PNG::PNG)
add_custom_command(
    OUTPUT ${icon_files} ${ZELK_WINDOW_ICON_H} ${ZELK_WINDOW_ICON_CPP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELK_WINDOW_ICON_DIR}
    COMMAND icon_generator ${ZELK_APP_ID} ${ZELK_ICON_DIR} ${ZELK_WINDOW_ICON_H}
            ${ZELK_WINDOW_ICON_CPP}
    DEPENDS icon_generator
    COMMENT "Drawing the icons"
    VERBATIM)
add_library(zelk_window_icon STATIC ${ZELK_WINDOW_ICON_CPP})
target_include_directories(zelk_window_icon PUBLIC ${ZELK_WINDOW_ICON_DIR})
target_compile_options(zelk_window_icon PRIVATE ${ZELK_WARNINGS})

