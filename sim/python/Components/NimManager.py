"""The host's tuner manager `nimmanager`: the tuner slots of the box.

Without scripted slots (host.nims: a list of {"slot": name, "name": tuner, "type": type}) the
slots come from /proc/bus/nim_sockets under KIV_ROOT, as the host reads them: slot n is named
"Tuner " and the n-th capital letter. A slot index the box does not have raises IndexError."""
from hostsim import boxfiles
from hostsim import core

SLOTS = []


@core.on_reset
def _reset():
    SLOTS.clear()


class NIM:
    def __init__(self, slot, type, description):
        self.slot = slot
        self.description = description
        self.type = type
        self.slot_name = "Tuner " + chr(ord("A") + slot)

    def getSlotName(self):
        return self.slot_name

    def getFriendlyType(self):
        return self.type

    def getSlotID(self):
        return self.slot


class NimManager:
    def _slots(self):
        if SLOTS:
            out = []
            for i, s in enumerate(SLOTS):
                nim = NIM(i, s.get("type", ""), s.get("name", ""))
                nim.slot_name = s.get("slot", nim.slot_name)
                out.append(nim)
            return out
        return [NIM(slot, type, name) for slot, name, type in boxfiles.nim_sockets()]

    def getSlotCount(self):
        return len(self._slots())

    def getNim(self, slotid):
        return self._slots()[slotid]

    def getNimName(self, slotid):
        return self._slots()[slotid].description


nimmanager = NimManager()
