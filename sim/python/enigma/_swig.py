"""The host's SWIG binding of a `char const *` or `std::string` parameter: it takes a str only,
one that encodes as strict UTF-8 (SWIG_AsCharPtrAndSize through PyUnicode_AsUTF8String). A file
name's surrogate escapes (a name that is not UTF-8), bytes or None are a TypeError."""


def c_string(value, method, position):
    """`value` as the binding takes it for argument `position` of `method`, counted as SWIG
    counts (a method's `self`, a loader's picture it gives back, are 1), or the binding's
    TypeError."""
    if isinstance(value, str):
        try:
            value.encode("utf-8")
            return value
        except UnicodeEncodeError:
            pass
    raise TypeError("in method '%s', argument %d of type 'char const *'" % (method, position))
