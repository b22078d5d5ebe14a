"""The panel's rows that open the system's own tools, end to end with the tools as built."""
from panelfix import to_row


def test_cron_opens_the_scheduler(host, panel):
    from Components.config import config
    from Plugins.Extensions.tManager.camcycle import JBCamcycle
    config.skin.primary_skin.value = "Other/skin.xml"       # the scheduler's own inline layout
    host.root.write("/etc/init.d/crond", "#!/bin/sh\n")
    to_row(host, panel, "ID_cam", "ID_cronCAM")
    host.press("OK")
    opened = host.events("screen.open")[-1]
    assert (opened.cls, opened.args, opened.kwargs, opened.with_callback) == (JBCamcycle, (), {}, False)
    assert isinstance(host.top(), JBCamcycle)
    assert sorted(host.take_warnings()) == ["component key_red not found in skin of screen JBCamcycle",
                                            "component page not found in skin of screen JBCamcycle"]
    host.top().close()
    host.run_pending()
    assert host.top() is panel
