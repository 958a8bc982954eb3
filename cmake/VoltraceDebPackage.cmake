# SPDX-License-Identifier: MIT
# The .deb that `cpack -G DEB` makes from the install rules. Its library dependencies come
# from dpkg-shlibdeps; the files are stripped as they are packaged, so a RelWithDebInfo
# build (the one the tests use) packages as it stands.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME voltrace)
set(CPACK_PACKAGE_VENDOR "The Voltrace developers")
set(CPACK_PACKAGE_CONTACT "${VOLTRACE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "battery monitor that records charge and discharge profiles")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

set(CPACK_DEBIAN_PACKAGE_NAME voltrace)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VOLTRACE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VOLTRACE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its plugins at run time, so no library names them: the SVG icon engine draws
# the window and tray icon at every size, and Wayland sessions want the Wayland platform.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# The extended description, in paragraphs; CPack puts the summary before it and indents
# it as the control file wants it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Voltrace reads the machine's power status once a second (from UPower, or
from the kernel when UPower is not running) and shows the power source,
the battery flags, the charge as a text and as a gauge, the remaining and
expected battery life and a blinking status light.

From the same readings it records a charge profile and a discharge
profile of four hours, one sample a minute, continues them with projected
lines and plots them. It sits in the notification area, can keep the
computer from suspending on idle and prints its window. Without a window
it prints the status as a line or as JSON for panels and scripts.")

include(CPack)
