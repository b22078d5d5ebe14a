"""The host's parental-control settings (stand-in): the `config.ParentalControl` section the host
declares at its start. A reset declares it again, so a test may remove an element of it."""
from Components.config import (config, ConfigPIN, ConfigSubList, ConfigSubsection, ConfigYesNo)
from hostsim import core


def InitParentalControl():
    pc = ConfigSubsection()
    config.ParentalControl = pc
    pc.setuppinactive = ConfigYesNo(default=False)
    pc.configured = ConfigYesNo(default=False)
    pc.config_sections = ConfigSubsection()
    pc.config_sections.main_menu = ConfigYesNo(default=False)
    pc.config_sections.context_menus = ConfigYesNo(default=False)
    pc.config_sections.tmanager = ConfigYesNo(default=False)
    pc.servicepin = ConfigSubList()
    pc.servicepin.append(ConfigPIN(default=0))
    pc.retries = ConfigSubsection()
    pc.retries.servicepin = ConfigSubsection()


core.on_reset(InitParentalControl)
