# The Windows package: cpack in the build folder makes keyfit-VERSION-win64.zip,
# holding one folder of that name with keyfit.exe, the README, the LICENSE and
# the pages of docs/ that the README links to.
install(TARGETS keyfit RUNTIME DESTINATION . COMPONENT windows_zip)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT windows_zip)
install(FILES ${PROJECT_SOURCE_DIR}/docs/development.md ${PROJECT_SOURCE_DIR}/docs/packaging.md
              ${PROJECT_SOURCE_DIR}/docs/performance.md ${PROJECT_SOURCE_DIR}/docs/portability.md
        DESTINATION docs COMPONENT windows_zip)
set(CPACK_GENERATOR ZIP)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL windows_zip)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
# In a folder of the package's name, so that deleting it uninstalls.
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_FILE_NAME keyfit-${PROJECT_VERSION}-win64)
