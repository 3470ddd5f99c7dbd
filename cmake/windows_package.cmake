# The Windows package: cpack in the build folder makes keyfit-VERSION-win64.zip,
# holding keyfit.exe, the README and the LICENSE in a folder of the same name.
install(TARGETS keyfit RUNTIME DESTINATION . COMPONENT windows_zip)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT windows_zip)
set(CPACK_GENERATOR ZIP)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL windows_zip)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PACKAGE_FILE_NAME keyfit-${PROJECT_VERSION}-win64)
