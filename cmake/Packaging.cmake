# The Debian package quib_<version>_amd64.deb, made by CPack from what
# `cmake --install` installs (`cpack --preset deb`). Its dependencies are
# worked out from the programs by dpkg-shlibdeps (Qt, the C++ runtime), but for
# libstrophe0, which the XMPP session opens when it first signs in and so no
# program links: it is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quib)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${QUIB_MAKERS_NAMES}")
set(CPACK_PACKAGE_CONTACT "${QUIB_MAKERS_NAMES} <${QUIB_CONTACT_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chat assistant that answers your instant messages")
# Lines of at most 80 characters, as Debian's package tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Quib sits beside your instant messenger and answers the messages your"
  "contacts send from a built-in table of replies. It keeps a mood of its own"
  "that it shows as a coloured bar and a word, tags your nickname while it runs"
  "and types a greeting into the conversation that is open when it starts."
  ""
  "It runs against a built-in messenger of its own, with Pidgin and Finch"
  "through their D-Bus service, or on an XMPP session of its own (libstrophe,"
  "TLS required), headless on a server too. quib-console runs it in a terminal,"
  "with JSON lines for scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUIB_SITE_ADDRESS}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libstrophe0 (>= 0.12)")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The windows are drawn in Liberation Sans where the font system offers no Arial;
# in a Wayland session without XWayland they need Qt's Wayland plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pidgin | finch")

include(CPack)
