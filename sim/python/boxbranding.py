"""Box and image identity; tests override answers through host.branding[<function name>]."""
from hostsim import core

DEFAULTS = {
    "getImageVersion": "6.5", "getImageDistro": "tarne2", "getImageBuild": "001",
    "getImageType": "release", "getOEVersion": "OE-Alliance 5.5", "getDriverDate": "20250101",
    "getImageFolder": "korvan", "getImageArch": "cortexa15hf-neon-vfpv4",
    "getMachineBrand": "Korvan", "getMachineName": "4K", "getBoxType": "korvan4k",
    "getBrandOEM": "korvan",
}


# Answers that a test set, by function name; emptied at every reset.
ANSWERS = {}


@core.on_reset
def _reset():
    ANSWERS.clear()


def _answer(name):
    return ANSWERS.get(name, DEFAULTS[name])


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
