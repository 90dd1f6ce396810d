# Installing and packaging: `cmake --install` puts the program, its desktop entry, AppStream
# metainfo, icons, manual page and documents in place under GNUInstallDirs; `make package`
# (CPack) makes the Debian package of the same tree. Everything here that is generated is made
# at build time into build/packaging/, so the install rules only copy files.

include(GNUInstallDirs)

# The program as the desktop and the package archive know it; the application ID (ZELK_APP_ID)
# and the icons come from packaging/window_icon.cmake, since the window carries both.
set(ZELK_HOMEPAGE_URL "https://zelk.org/viewer/")
# AppStream takes a screenshot only as a web address: the picture is the one in docs/screens/,
# where the repository's docs are published beside the homepage.
set(ZELK_SCREENSHOT_URL "${ZELK_HOMEPAGE_URL}docs/screens/menu.png")
set(ZELK_PROJECT_LICENSE MIT)
set(ZELK_PACKAGE_MAINTAINER "ZELK Viewer developers <viewer@zelk.org>")
# The date of this version: the metainfo's release, the package changelog and the manual
# page's footer all take it from here, so two builds of one version give the same files.
set(ZELK_RELEASE_DATE 2026-12-23)
execute_process(COMMAND date -u -d ${ZELK_RELEASE_DATE} -R
                OUTPUT_VARIABLE ZELK_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND date -u -d ${ZELK_RELEASE_DATE} +%s
                OUTPUT_VARIABLE ZELK_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

file(MAKE_DIRECTORY ${ZELK_PACKAGING_DIR})
set(ZELK_DESKTOP_FILE ${ZELK_PACKAGING_DIR}/${ZELK_APP_ID}.desktop)
set(ZELK_METAINFO_FILE ${ZELK_PACKAGING_DIR}/${ZELK_APP_ID}.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/packaging/org.zelk.viewer.desktop.in ${ZELK_DESKTOP_FILE}
               @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/org.zelk.viewer.metainfo.xml.in
               ${ZELK_METAINFO_FILE} @ONLY)

# The manual page, from its scdoc source, and the package changelog, both gzipped as Debian
# wants: best compression, no name or time stamp in the header.
# Its list of error numbers comes from the viewer's own table (tools/manual_page_errors.cpp).
find_program(ZELK_SCDOC scdoc REQUIRED)
set(ZELK_MAN_PAGE ${ZELK_PACKAGING_DIR}/zelkview.1)
configure_file(${CMAKE_SOURCE_DIR}/packaging/zelkview.1.scd.in
               ${ZELK_PACKAGING_DIR}/zelkview.1.scd.configured @ONLY)
add_executable(manual_page_errors ${CMAKE_SOURCE_DIR}/tools/manual_page_errors.cpp)
target_link_libraries(manual_page_errors PRIVATE zelk_viewer)
target_compile_options(manual_page_errors PRIVATE ${ZELK_WARNINGS})
add_custom_command(
    OUTPUT ${ZELK_PACKAGING_DIR}/zelkview.1.scd
    COMMAND manual_page_errors zelkview.1.scd.configured zelkview.1.scd
    DEPENDS manual_page_errors ${ZELK_PACKAGING_DIR}/zelkview.1.scd.configured
    WORKING_DIRECTORY ${ZELK_PACKAGING_DIR}
    VERBATIM)
add_custom_command(
    OUTPUT ${ZELK_MAN_PAGE} ${ZELK_MAN_PAGE}.gz
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${ZELK_RELEASE_EPOCH}
            sh -c "'${ZELK_SCDOC}' < zelkview.1.scd > zelkview.1"
    COMMAND sh -c "gzip -9n -c zelkview.1 > zelkview.1.gz"
    DEPENDS ${ZELK_PACKAGING_DIR}/zelkview.1.scd
    WORKING_DIRECTORY ${ZELK_PACKAGING_DIR}
    COMMENT "Making the manual page"
    VERBATIM)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${ZELK_PACKAGING_DIR}/changelog @ONLY)
add_custom_command(
    OUTPUT ${ZELK_PACKAGING_DIR}/changelog.gz
    COMMAND sh -c "gzip -9n -c changelog > changelog.gz"
    DEPENDS ${ZELK_PACKAGING_DIR}/changelog
    WORKING_DIRECTORY ${ZELK_PACKAGING_DIR}
    VERBATIM)
# The sample magazine goes with the documents, as its folder and as the archive a reader
# receives, so that a fresh install has a magazine to open.
find_program(ZELK_ZIP zip REQUIRED DOC "zip, for the sample magazine's archive")
set(ZELK_SAMPLE_ARCHIVE ${ZELK_PACKAGING_DIR}/ZELK.ZIP)
file(GLOB ZELK_SAMPLE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/magazine/*)
add_custom_command(
    OUTPUT ${ZELK_SAMPLE_ARCHIVE}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-zip.sh ${ZELK_SAMPLE_ARCHIVE}
    DEPENDS ${ZELK_SAMPLE_FILES} ${CMAKE_SOURCE_DIR}/scripts/make-zip.sh
    COMMENT "Packing the sample magazine"
    VERBATIM)
add_custom_target(zelk_packaging_files ALL
                  DEPENDS ${icon_files} ${ZELK_MAN_PAGE}.gz ${ZELK_PACKAGING_DIR}/changelog.gz
                          ${ZELK_SAMPLE_ARCHIVE})

install(TARGETS zelkview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window host's module, in the package's private library folder: not a library for others,
# so neither executable nor versioned.
install(TARGETS zelk_window_module LIBRARY DESTINATION ${ZELK_WINDOW_MODULE_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${ZELK_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZELK_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${ZELK_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${ZELK_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
              ${ZELK_PACKAGING_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/licences DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/magazine DESTINATION ${ZELK_SAMPLE_DIR}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${ZELK_SAMPLE_ARCHIVE} DESTINATION ${ZELK_SAMPLE_DIR})

# The Debian package. Its run-time dependencies come from the shared libraries the program and
# the window's module link; the print service's library is loaded only when a page is printed,
# which dpkg-shlibdeps cannot see, so it is a recommendation.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelkview)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZELK Viewer developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for disk magazines of plain text files")
# Debian wants the long description in lines of at most 80 characters; CPack indents them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "ZELK Viewer shows a disk magazine the way its readers first saw it: a screen"
       "of 80 by 30 code page 437 characters in 16 colours, a title that slides in, a"
       "menu of the articles and pages of 24 lines, each of which can be printed."
       ""
       "It reads the magazine from its folder or straight from its ZIP archive. The"
       "screens open in a window on X11 or Wayland, with sharp square pixels at any"
       "size, or in a terminal, also over SSH (sixel, kitty graphics or text cells)."
       "Pages print through the system's print service or into a file, and a magazine"
       "can be exported as a static web site of its pages."
       ""
       "A sample magazine is included, as a folder and as its ZIP archive.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${ZELK_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZELK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZELK_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Both are loaded when first needed, so the linked libraries do not name them: the archive
# library is needed to read a magazine as it is sent, the print service's only to print.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libzip4 (>= 1.7.0)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libcups2)
include(CPack)
