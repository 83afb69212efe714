# Install rules and CPack settings of the Debian package veloran-crm. scripts/package builds
# the programs and runs cpack; `make install` is never needed for development.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON) # scripts/package builds only what the package holds
set(CRM_PKG_DIR ${CMAKE_BINARY_DIR}/packaging)
set(CRM_PKG_SRC ${PROJECT_SOURCE_DIR}/packaging)
set(CRM_LIBDIR lib/veloran-crm)
set(CRM_PROGRAMS crmclient crmclient-expo crmserver crmserver-expo crmdb ConnWizard)

install(TARGETS ${CRM_PROGRAMS} RUNTIME DESTINATION ${CRM_LIBDIR})
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Help.html DESTINATION ${CRM_LIBDIR})

file(MAKE_DIRECTORY ${CRM_PKG_DIR}/bin)
file(WRITE ${CRM_PKG_DIR}/xdg-folders
  "Installed copy: Config.ini and the database live in the user's XDG folders\n"
  "(~/.config/veloran-crm/Config.ini, ~/.local/share/veloran-crm/).\n")
install(FILES ${CRM_PKG_DIR}/xdg-folders DESTINATION ${CRM_LIBDIR})
foreach(program ${CRM_PROGRAMS})
  if(NOT EXISTS ${CRM_PKG_DIR}/bin/${program})
    file(CREATE_LINK ../lib/veloran-crm/${program} ${CRM_PKG_DIR}/bin/${program} SYMBOLIC)
  endif()
  install(FILES ${CRM_PKG_DIR}/bin/${program} DESTINATION bin)
endforeach()

install(FILES ${CRM_PKG_SRC}/crmclient.desktop ${CRM_PKG_SRC}/crmclient-expo.desktop
              ${CRM_PKG_SRC}/crmserver.desktop ${CRM_PKG_SRC}/crmserver-expo.desktop
              ${CRM_PKG_SRC}/ConnWizard.desktop
        DESTINATION share/applications)
install(FILES ${CRM_PKG_SRC}/veloran-crm.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${CRM_PKG_SRC}/crmserver.service ${CRM_PKG_SRC}/crmserver-expo.service
        DESTINATION lib/systemd/user)
install(FILES ${CRM_PKG_SRC}/crmserver@.service ${CRM_PKG_SRC}/crmserver-expo@.service
        DESTINATION lib/systemd/system)
install(FILES ${CRM_PKG_SRC}/copyright ${PROJECT_SOURCE_DIR}/docs/install.md
              ${PROJECT_SOURCE_DIR}/docs/crmdb.md ${PROJECT_SOURCE_DIR}/docs/server.md
        DESTINATION share/doc/veloran-crm)

# Generated parts: PNG icons from the SVG, the man page and the changelog compressed as Debian
# wants them (gzip -9n: no name or time stamp, so the package is reproducible).
find_program(RSVG_CONVERT rsvg-convert)
find_program(GZIP_PROGRAM gzip)
set(CRM_PKG_OUTPUTS)
if(RSVG_CONVERT)
  foreach(size 16 24 32 48 64 128 256)
    set(png ${CRM_PKG_DIR}/icons/${size}x${size}/veloran-crm.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CRM_PKG_DIR}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CRM_PKG_SRC}/veloran-crm.svg
      DEPENDS ${CRM_PKG_SRC}/veloran-crm.svg)
    list(APPEND CRM_PKG_OUTPUTS ${png})
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()
foreach(pair "crmdb.1:share/man/man1/crmdb.1.gz" "changelog:share/doc/veloran-crm/changelog.gz")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 target)
  get_filename_component(name ${target} NAME)
  get_filename_component(folder ${target} DIRECTORY)
  add_custom_command(OUTPUT ${CRM_PKG_DIR}/${name}
    COMMAND ${GZIP_PROGRAM} -9n -c ${CRM_PKG_SRC}/${source} > ${CRM_PKG_DIR}/${name}
    DEPENDS ${CRM_PKG_SRC}/${source})
  list(APPEND CRM_PKG_OUTPUTS ${CRM_PKG_DIR}/${name})
  install(FILES ${CRM_PKG_DIR}/${name} DESTINATION ${folder})
endforeach()
add_custom_target(crmpackagefiles DEPENDS ${CRM_PKG_OUTPUTS})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veloran-crm)
set(CPACK_PACKAGE_VENDOR Veloran)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Veloran <support@veloran.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "customer relationship management for exhibition organisers")
set(CPACK_PACKAGE_DESCRIPTION
  "Sales staff share one register of customers (exhibitors and visitors) and
their contacts, log every contact with follow-up reminders and record what
each customer buys at each exhibition. crmclient is the desktop program every
user runs; crmserver is the console beside the database (online sessions,
daily backup, release of neglected customers), also as a systemd service.
The exhibition-industry line is crmclient-expo and crmserver-expo. crmdb
creates, checks and fills the SQLite or PostgreSQL database; ConnWizard
writes the connection.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's database drivers are plugins, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "postgresql-client, qt6-translations-l10n, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
