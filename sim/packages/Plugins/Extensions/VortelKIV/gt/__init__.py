"""The vortel plugin's translation package; its module `core` is ours."""
