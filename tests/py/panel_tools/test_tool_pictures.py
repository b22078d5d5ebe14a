"""Pictures of the tools' screens: no widget cut by its window, no text wider than its widget."""
import pytest

import screen_openers as openers
from hostsim import snapshot


@pytest.mark.parametrize("opener", [openers.swap, openers.swap_console, openers.packets,
                                    openers.network_restart])
def test_no_widget_is_cut_and_no_text_is_wider_than_its_widget(host, opener):
    screen = opener(host)
    host.advance(100)
    assert snapshot.findings(host) == []
    screen.close()
    host.run_pending()
