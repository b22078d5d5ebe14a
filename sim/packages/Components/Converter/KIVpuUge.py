"""The image's second text converter (stand-in); the same figures as KIVpiLayInfo."""
from Components.Converter._figures import TextConverter


class KIVpuUge(TextConverter):
    pass
