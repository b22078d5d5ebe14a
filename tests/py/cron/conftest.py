"""The softcam restart scheduler over a root laid out like the receiver: the cron daemon's start
script, a softcam folder, the softcam file, the control panel's pictures and a crontab."""

import pytest

from cronfix import PICS, use_skin

# The active skin's own definition of the scheduler, as Corvel has it.
CORVEL_SCREEN = """
<screen name="JBCamcycle" position="0,0" size="1920,1080">
    <widget source="list" render="Listbox" position="100,100" size="800,600" scrollbarMode="showOnDemand"/>
    <widget name="page" position="100,720" size="300,40" font="Regular;27"/>
    <widget name="key_red" position="100,1000" size="300,50" font="Regular;27"/>
</screen>"""


@pytest.fixture(autouse=True)
def _one_zone(fixed_zone):
    """The scheduler's times are local: every test here reads them in one zone."""


@pytest.fixture
def cc(host):
    from Plugins.Extensions.tManager import camcycle
    return camcycle


@pytest.fixture
def other_skin(host):
    """Any skin but Corvel: the scheduler draws its row with its own list."""
    use_skin("Other")


@pytest.fixture
def corvel(host):
    """Corvel is active and defines the scheduler's screen."""
    import skin
    use_skin("Corvel")
    skin.dom_screens["JBCamcycle"] = skin._screens_of(CORVEL_SCREEN)[0]
    yield
    skin.dom_screens.pop("JBCamcycle", None)


@pytest.fixture
def box(host):
    """Cron daemon installed, a softcam running, the panel's pictures in place."""
    host.root.write("/etc/init.d/crond", "#!/bin/sh\n")
    host.root.mkdir("/usr/script/cam")
    host.root.write("/etc/clist.list", "oscam")
    host.root.mkdir("/etc/cron/crontabs")
    host.root.link_image(PICS)
    return host.root
