# make package: a Debian package of everything make install installs (cmake/Install.cmake),
# as build/qz_VERSION_ARCH.deb, installing under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qz)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "qz developers <qz@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interpreter for lessons written for DOS PCs")
set(CPACK_PACKAGE_DESCRIPTION [[
qz runs interactive lessons written in a line-oriented authoring language
that teachers used on DOS PCs: programs of one-letter statements that show
text and pictures, take typed answers, match them, branch, play tones and
keep records. It runs them in a terminal, in a window, or headless for
automated checking. qzpack packs and unpacks their program files.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# The libraries qz and qzpack are linked with (libpng, libx86emu, the C and C++ runtimes)
# become Depends through dpkg-shlibdeps (Debian package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL 2 is loaded only when a window or the sound device is opened (src/host/sdl_library.h):
# qz runs in a terminal or headless without it, so it is recommended, which apt installs
# by default, rather than required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build[^/]*/" "\\\\.swp$" "__pycache__")
include(CPack)
