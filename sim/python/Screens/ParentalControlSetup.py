"""The host's parental-PIN mix-in (stand-in). With the setup PIN active and the screen's
`isProtected()` true, the screen asks for the PIN at its first exec; any answer but True closes
it. Initialising the mix-in twice asks once."""
from Components.config import config
from Screens.InputBox import PinInput


class ProtectedScreen:
    def __init__(self):
        if config.ParentalControl.setuppinactive.value and self.isProtected():
            if not self.__dict__.get("_hs_pin_asked"):
                self.__dict__["_hs_pin_asked"] = True
                self.onFirstExecBegin.append(self._hs_ask_pin)

    def isProtected(self):
        return True

    def _hs_ask_pin(self):
        self.session.openWithCallback(
            self.pinEntered, PinInput,
            pinList=[x.value for x in config.ParentalControl.servicepin],
            triesEntry=config.ParentalControl.retries.servicepin,
            title=_("Please enter the correct pin code"), windowTitle=_("Enter pin code"))

    def pinEntered(self, result):
        if result is not True:
            self.closeProtectedScreen()

    def closeProtectedScreen(self, result=None):
        self.close(None)
