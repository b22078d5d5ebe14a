class boundFunction:
    """A function with some of its arguments fixed; calling it adds the rest."""

    def __init__(self, fnc, *args, **kwargs):
        self.fnc = fnc
        self.args = args
        self.kwargs = kwargs

    def __call__(self, *args, **kwargs):
        merged = dict(self.kwargs)
        merged.update(kwargs)
        return self.fnc(*(self.args + args), **merged)
