class HTMLComponent:
    """Empty base of the host's widgets (its web interface once read them)."""

    def produceHTML(self):
        return ""
