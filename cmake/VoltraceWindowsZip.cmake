# SPDX-License-Identifier: MIT
# The ZIP that `cpack --preset windows` makes from the Windows build's install rules:
# voltrace.exe, the README and the licence side by side at its top, nothing else (the
# executable is static, so no DLL goes with it).
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Voltrace)
set(CPACK_PACKAGE_VENDOR "The Voltrace developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME voltrace-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

include(CPack)
