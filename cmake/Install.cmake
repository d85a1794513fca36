# What make install (cmake --install) puts where, under CMAKE_INSTALL_PREFIX and DESTDIR,
# and the Debian package that make package builds from the same rules (cmake/Package.cmake).
#   bin/qz, bin/qzpack
#   share/man/man1/qz.1.gz, qzpack.1.gz          from docs/man
#   share/doc/qz/README.md, docs/ (the guide and the notes), examples/
#   share/applications/qz.desktop                opens .QZX files in qz's window
#   share/mime/packages/qz.xml                   the types of .QZX and .qzl files
#   share/icons/hicolor/scalable/apps/qz.svg
include(GNUInstallDirs)

install(TARGETS qz qzpack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages are installed compressed, as Debian keeps them.
set(QZ_MAN_PAGES "")
foreach(page qz.1 qzpack.1)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/man/${page} ${CMAKE_BINARY_DIR}/man/${page}
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/${page}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page}
    COMMENT "Compressing the man page ${page}")
  list(APPEND QZ_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(qz_man_pages ALL DEPENDS ${QZ_MAN_PAGES})
install(FILES ${QZ_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The README's links (docs/..., examples/) and the guide's (../../examples) hold in the
# installed folder as they do in the source tree.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs PATTERN man EXCLUDE)
# Packed copies and records that runs of the examples leave in the source tree stay out.
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  PATTERN "*.QZX" EXCLUDE PATTERN "*.rec" EXCLUDE PATTERN "printer.txt" EXCLUDE)

install(FILES packaging/qz.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/qz-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
  RENAME qz.xml)
install(FILES packaging/qz.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Installed straight into a system (no DESTDIR, not staged for a package), the desktop's
# caches learn the new file type, its handler and the icon. A Debian package leaves this
# to the triggers of shared-mime-info, desktop-file-utils and the icon theme.
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "" AND NOT CPACK_GENERATOR)
    set(data "${CMAKE_INSTALL_PREFIX}/share")
    find_program(QZ_UPDATE_MIME update-mime-database)
    find_program(QZ_UPDATE_DESKTOP update-desktop-database)
    find_program(QZ_UPDATE_ICONS gtk-update-icon-cache)
    if(QZ_UPDATE_MIME)
      execute_process(COMMAND ${QZ_UPDATE_MIME} "${data}/mime" OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(QZ_UPDATE_DESKTOP)
      execute_process(COMMAND ${QZ_UPDATE_DESKTOP} -q "${data}/applications" ERROR_QUIET)
    endif()
    if(QZ_UPDATE_ICONS AND EXISTS "${data}/icons/hicolor/index.theme")
      execute_process(COMMAND ${QZ_UPDATE_ICONS} -q -t "${data}/icons/hicolor" ERROR_QUIET)
    endif()
  endif()
]])
