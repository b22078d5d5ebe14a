class Source:
    """Base of sources: entries that renderers of the skin show."""

    def __init__(self):
        self.changed_callbacks = []
        self.downstream_elements = []
        self.master = None

    def changed(self, what=None):
        for fn in list(self.changed_callbacks):
            fn(what)

    def execBegin(self):
        pass

    def execEnd(self):
        pass

    def onShow(self):
        pass

    def onHide(self):
        pass

    def destroy(self):
        pass
