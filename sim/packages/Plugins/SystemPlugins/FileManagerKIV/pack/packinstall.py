# Package installer: installs its package list with opkg in the host's console, where the user
# watches it. The entries go into the line as they are given (a package name, or a file already
# quoted as one shell word). The restart after an install is not the stand-in's: it only installs.
from .._outside import record


class InstallSomething(object):
    def __init__(self, session, packages):
        self.session = session
        self.packages = list(packages)
        record("packinstall", "InstallSomething", packages=list(self.packages))

    def install(self, opkg_update=True, with_restart=False):
        record("packinstall", "install", packages=list(self.packages),
               opkg_update=opkg_update, with_restart=with_restart)
        self.__console(opkg_update)

    def __installRST__(self):
        record("packinstall", "__installRST__", packages=list(self.packages))
        self.__console(True)

    def __console(self, opkg_update):
        from Screens.Console import Console
        lines = (["opkg update"] if opkg_update else []) + ["opkg install " + " ".join(self.packages)]
        self.session.open(Console, _("Installing"), lines, closeOnSuccess=False)
