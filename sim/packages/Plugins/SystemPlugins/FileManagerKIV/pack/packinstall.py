# Package installer. Nothing is installed: each request is recorded with its package list.
from .._outside import record


class InstallSomething(object):
    def __init__(self, session, packages):
        self.session = session
        self.packages = list(packages)
        record("packinstall", "InstallSomething", packages=list(self.packages))

    def install(self, opkg_update=True, with_restart=False):
        record("packinstall", "install", packages=list(self.packages),
               opkg_update=opkg_update, with_restart=with_restart)

    def __installRST__(self):
        record("packinstall", "__installRST__", packages=list(self.packages))
