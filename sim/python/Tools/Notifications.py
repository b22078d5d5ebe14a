"""The host's queue of notices: screens that something outside the user's reach wants shown (a
timer's message, a late result). A notice waits in `notifications` until a screen with the
host's notification mix-in (the InfoBar, the host's movie player: Screens.InfoBarGenerics
InfoBarNotifications) is on top and in exec; it then opens the first one, and the next one when
it is back on top. A message box is opened with `simple=True`, as the host opens it. Both host
families have this module; of its calls the stand-in has the plain one (no callback, no id)."""
from hostsim import core

notifications = []          # (callback, screen class, args, kwargs, id)
notificationAdded = []      # called after each notice is queued
current_notifications = []  # (id, screen) of the notices on screen


def __AddNotification(fnc, screen, id, *args, **kwargs):
    if ".MessageBox'>" in repr(screen):
        kwargs["simple"] = True
    notifications.append((fnc, screen, args, kwargs, id))
    for x in notificationAdded:
        x()


def AddNotification(screen, *args, **kwargs):
    __AddNotification(None, screen, None, *args, **kwargs)


@core.on_reset
def _reset():
    # the screens that listen stay registered: the InfoBar lives on, others go with their close
    del notifications[:]
    del current_notifications[:]
