"""The image's converter of memory, processor and disk figures (stand-in)."""
from Components.Converter._figures import TextConverter


class KIVpiLayInfo(TextConverter):
    pass
