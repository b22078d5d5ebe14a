import os

from enigma import eServiceReference


class ServiceReference:
    """A service reference with its display name."""

    def __init__(self, ref, reftype=eServiceReference.idFile, flags=0, path=""):
        if isinstance(ref, eServiceReference):
            self.ref = ref
        elif isinstance(ref, str) and ref:
            self.ref = eServiceReference(ref)
        else:
            self.ref = eServiceReference(reftype, flags, path)

    def getServiceName(self):
        name = self.ref.getName()
        if name:
            return name
        path = self.ref.getPath()
        return os.path.basename(path.rstrip("/")) if path else ""

    def toString(self):
        return self.ref.toString()

    def __str__(self):
        return self.toString()

    def isRecordable(self):
        return self.ref.type == eServiceReference.idDVB
