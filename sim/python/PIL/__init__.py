"""Stand-in for the image library of the receiver's interpreter (python3-pillow there).

Only what the file manager uses: `Image.open(path)` and the pixel size of the picture. The
receiver's library decodes pictures; this one reads the size from PNG, GIF, BMP and JPEG headers.
"""
