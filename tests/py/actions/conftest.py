from actions_support import busy, fm, messages, player  # noqa: F401  (fixtures of the file-action tests)
