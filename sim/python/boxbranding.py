"""Box and image identity; tests override answers through host.branding[<function name>]."""

DEFAULTS = {
    "getImageVersion": "6.5", "getImageDistro": "tarne2", "getImageBuild": "001",
    "getImageType": "release", "getOEVersion": "OE-Alliance 5.5", "getDriverDate": "20250101",
    "getImageFolder": "korvan", "getImageArch": "cortexa15hf-neon-vfpv4",
    "getMachineBrand": "Korvan", "getMachineName": "4K", "getBoxType": "korvan4k",
    "getBrandOEM": "korvan",
}


def _answer(name):
    import hostsim
    h = hostsim.host()
    if h is not None and name in h.branding:
        return h.branding[name]
    return DEFAULTS[name]


def getImageVersion():
    return _answer("getImageVersion")


def getImageDistro():
    return _answer("getImageDistro")


def getImageBuild():
    return _answer("getImageBuild")


def getImageType():
    return _answer("getImageType")


def getOEVersion():
    return _answer("getOEVersion")


def getDriverDate():
    return _answer("getDriverDate")


def getImageFolder():
    return _answer("getImageFolder")


def getImageArch():
    return _answer("getImageArch")


def getMachineBrand():
    return _answer("getMachineBrand")


def getMachineName():
    return _answer("getMachineName")


def getBoxType():
    return _answer("getBoxType")


def getBrandOEM():
    return _answer("getBrandOEM")
