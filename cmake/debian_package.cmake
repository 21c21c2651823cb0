# `cpack -G DEB` in a build folder makes two packages, so that a server gets the command-line
# tool without Qt: orvanedbf-cli (the tool and its manual page) and orvanedbf (the viewer, its
# desktop files, language files and samples). Dependencies come from dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME orvanedbf)
set(CPACK_PACKAGE_VENDOR "OrvaneDBF developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ORVANE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL cli viewer)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE orvanedbf)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME orvanedbf-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_CLI_DESCRIPTION
  "command-line tool for dBase, Clipper and FoxPro tables
orvanedbf-cli inspects, queries, converts and maintains xBase tables: DBF files
of dBase III, IV, 5 and level 7, Clipper, FoxBASE, FoxPro and Visual FoxPro,
with their memo files (.DBT, .FPT) and indexes (.CDX, .IDX, .NTX, .NDX, .MDX).
It prints records as CSV, exports to text, HTML, XML and DBF, imports, packs,
reindexes and changes code pages. It needs no graphical environment.")

set(CPACK_DEBIAN_VIEWER_PACKAGE_NAME orvanedbf)
set(CPACK_DEBIAN_VIEWER_PACKAGE_SECTION database)
set(CPACK_DEBIAN_VIEWER_PACKAGE_SUGGESTS orvanedbf-cli)
set(CPACK_COMPONENT_VIEWER_DESCRIPTION
  "viewer, editor and converter for dBase, Clipper and FoxPro tables
OrvaneDBF opens xBase tables: DBF files of dBase III, IV, 5 and level 7,
Clipper, FoxBASE, FoxPro and Visual FoxPro, with their memo files and
indexes. It shows them in a fast grid beside a tree of folders, edits, finds,
filters and sorts records, maintains tables and indexes, and converts tables
to and from CSV, text, HTML, XML and other DBF flavours.")

include(CPack)
