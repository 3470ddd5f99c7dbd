# The Debian package: cpack in the build folder makes keyfit_VERSION_ARCH.deb,
# holding what installing puts in place.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "keyfit developers <keyfit-developers@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "keyfit asks for two integer matrices, a lock (0 open, anything else solid)
and a key (1 a tooth, anything else empty), and reports the first placement
at which the key fits, as entered and turned by 90, 180 and 270 degrees.
The dialogue is in transliterated Russian.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
