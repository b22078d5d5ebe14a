"""The host's picture loader. It goes by the path's last characters alone: exactly ".png" takes
loadPNG, ".jpg" loadJPG, ".svg" loadSVG, and a path ending in "." the pair of pictures "<path>a.png"
(alpha) and "<path>rgb.jpg"; any other ending raises, ".JPG" and ".jpeg" included. The loaders read
the file by its content and give None for a file that is missing or that they cannot read.
PNG and JPEG pictures are cached only when `cached` is true, SVG ones unless it is False, the pair
never."""
from enigma import RT_HALIGN_CENTER, loadJPG, loadPNG, loadSVG


def LoadPixmap(path, desktop=None, cached=None, width=0, height=0, scaletoFit=0, align=RT_HALIGN_CENTER):
    if path[-4:] == ".png":
        ptr = loadPNG(path, 0, 1 if cached else 0)
    elif path[-4:] == ".jpg":
        ptr = loadJPG(path, 1 if cached else 0)
    elif path[-4:] == ".svg":
        ptr = loadSVG(path, 0 if cached is False else 1, width, height, 0, scaletoFit, align)
    elif path[-1:] == ".":
        alpha = loadPNG(path + "a.png", 0, 0)
        ptr = loadJPG(path + "rgb.jpg", alpha, 0)
    else:
        raise Exception("Neither .png nor .jpg nor .svg, please fix file extension")
    if ptr and desktop:
        desktop.makeCompatiblePixmap(ptr)
    return ptr
