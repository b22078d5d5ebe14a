"""Helpers the viewer tests share (a module of its own: `conftest` is a different module in each
test folder, so it cannot be imported by name when several folders run in one call)."""


def notice(dialog):
    """(shown, title, text, question) of a hosted message dialog."""
    return (dialog.Shown, dialog["imgname"].getText(), dialog["message"].getText(), dialog.pitanje)
