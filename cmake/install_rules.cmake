# What `cmake --install` puts where (GNUInstallDirs), in two components that become the Debian
# packages: "cli" (orvanedbf-cli, needs no Qt) and "viewer" (orvanedbf with its desktop files,
# language files and samples). The layout is the one that settings/install_layout.h expects.
include(GNUInstallDirs)

set(ORVANE_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(ORVANE_GENERATED_DIR "${PROJECT_BINARY_DIR}/packaging")
set(ORVANE_MAINTAINER "OrvaneDBF developers <orvanedbf@developers.invalid>")
set(ORVANE_DATA_DIR "${CMAKE_INSTALL_DATADIR}/orvanedbf")
set(ORVANE_ICON_SIZES 16 22 24 32 48 64 128 256)

foreach(program orvanedbf orvanedbf-cli)
  target_compile_definitions(${program} PRIVATE ORVANE_VERSION="${PROJECT_VERSION}")
endforeach()

# The viewer in the build tree finds the language files through a link beside it.
get_target_property(viewer_build_dir orvanedbf BINARY_DIR)
file(CREATE_LINK "${PROJECT_SOURCE_DIR}/lang" "${viewer_build_dir}/lang" SYMBOLIC)

install(TARGETS orvanedbf-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(TARGETS orvanedbf RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT viewer)

# Manual pages, made from the programs' --help texts each time a program changes.
find_program(ORVANE_GZIP gzip REQUIRED)
function(orvane_man_page program summary see_also)
  set(page "${ORVANE_GENERATED_DIR}/${program}.1")
  add_custom_command(OUTPUT "${page}.gz"
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program}
      "-DSUMMARY=${summary}" "-DSEE_ALSO=${see_also}" ${ARGN} -DOUTPUT=${page}
      -P "${PROJECT_SOURCE_DIR}/cmake/help_to_man.cmake"
    COMMAND ${ORVANE_GZIP} -9nkf "${page}"
    DEPENDS ${program} "${PROJECT_SOURCE_DIR}/cmake/help_to_man.cmake"
    COMMENT "Writing the manual page of ${program}" VERBATIM)
  add_custom_target(${program}-man ALL DEPENDS "${page}.gz")
endfunction()
orvane_man_page(orvanedbf-cli "inspect, query, convert and maintain xBase tables" "orvanedbf(1)"
  -DSUBCOMMANDS=ON)
orvane_man_page(orvanedbf "view, edit and convert xBase tables" "orvanedbf-cli(1)")
install(FILES "${ORVANE_GENERATED_DIR}/orvanedbf-cli.1.gz"
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
install(FILES "${ORVANE_GENERATED_DIR}/orvanedbf.1.gz"
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT viewer)

# Icons: the drawing, and PNG renderings of it for desktops that want pixels.
find_program(ORVANE_RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_svg "${ORVANE_PACKAGING_DIR}/orvanedbf.svg")
set(icon_pngs "")
foreach(size IN LISTS ORVANE_ICON_SIZES)
  set(png "${ORVANE_GENERATED_DIR}/icons/${size}x${size}/orvanedbf.png")
  add_custom_command(OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${ORVANE_GENERATED_DIR}/icons/${size}x${size}"
    COMMAND ${ORVANE_RSVG_CONVERT} -w ${size} -h ${size} -o "${png}" "${icon_svg}"
    DEPENDS "${icon_svg}" VERBATIM)
  list(APPEND icon_pngs "${png}")
  install(FILES "${png}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    COMPONENT viewer)
endforeach()
add_custom_target(orvanedbf-icons ALL DEPENDS ${icon_pngs})
install(FILES "${icon_svg}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  COMPONENT viewer)

# Desktop entry, file types and the software-centre description.
configure_file("${ORVANE_PACKAGING_DIR}/org.orvanedbf.orvanedbf.metainfo.xml.in"
  "${ORVANE_GENERATED_DIR}/org.orvanedbf.orvanedbf.metainfo.xml" @ONLY)
install(FILES "${ORVANE_PACKAGING_DIR}/orvanedbf.desktop"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT viewer)
install(FILES "${ORVANE_PACKAGING_DIR}/orvanedbf-mime.xml"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME orvanedbf.xml COMPONENT viewer)
install(FILES "${ORVANE_GENERATED_DIR}/org.orvanedbf.orvanedbf.metainfo.xml"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT viewer)

# Language files. The folder is made even while there are none: its parent marks the layout
# as installed.
install(DIRECTORY DESTINATION ${ORVANE_DATA_DIR}/lang COMPONENT viewer)
if(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/lang")
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/lang/" DESTINATION ${ORVANE_DATA_DIR}/lang
    COMPONENT viewer FILES_MATCHING PATTERN "*.lng")
endif()

install(DIRECTORY "${PROJECT_SOURCE_DIR}/samples/"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvanedbf/samples COMPONENT viewer
  FILES_MATCHING PATTERN "*.dbf" PATTERN "*.dbt" PATTERN "*.fpt" PATTERN "*.cdx")

# Each package's documentation folder: copyright and the Debian changelog.
configure_file("${ORVANE_PACKAGING_DIR}/changelog.in" "${ORVANE_GENERATED_DIR}/changelog" @ONLY)
add_custom_command(OUTPUT "${ORVANE_GENERATED_DIR}/changelog.gz"
  COMMAND ${ORVANE_GZIP} -9nkf "${ORVANE_GENERATED_DIR}/changelog"
  DEPENDS "${ORVANE_GENERATED_DIR}/changelog" VERBATIM)
add_custom_target(orvanedbf-changelog ALL DEPENDS "${ORVANE_GENERATED_DIR}/changelog.gz")
foreach(component cli viewer)
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/orvanedbf)
  if(component STREQUAL "cli")
    set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/orvanedbf-cli)
  endif()
  install(FILES "${ORVANE_PACKAGING_DIR}/copyright" "${ORVANE_GENERATED_DIR}/changelog.gz"
    DESTINATION ${doc_dir} COMPONENT ${component})
endforeach()
