"""The shared dialogs and the host's message box."""
import time

from scenarios import scenario


@scenario("messagebox")
def demo_messagebox(host):
    from Screens.MessageBox import MessageBox

    def answered(value):
        host.session.open(MessageBox, "You answered %s. This closes in 5 seconds." % value,
                          type=MessageBox.TYPE_INFO, timeout=5)
    host.session.openWithCallback(answered, MessageBox, "Is the stand-in host running?",
                                  title="Stand-in host")


@scenario("clock")
def demo_clock(host):
    """The time-input dialog; the confirmed time shows in the message dialog with a countdown,
    then the question comes again."""
    from enigma import eTimer
    from Plugins.Extensions.tManager.clockentry import JBClockentry
    from Plugins.SystemPlugins.FileManagerKIV.KIVMessage import KIVMessage

    message = host.session.instantiateDialog(KIVMessage)
    again = eTimer()

    def ask():
        host.session.openWithCallback(answered, JBClockentry)

    def answered(result):
        if len(result) > 1 and result[0]:
            text = "Confirmed time: " + time.strftime("%H:%M", time.localtime(result[1]))
            message.start(8000, "Time input", text, "information")
        else:
            message.start(8000, "Time input", "No time was chosen.", "error")
        again.start(8000, True)

    again.callback.append(ask)
    demo_clock.keep = (message, again)   # the loop holds timers weakly
    ask()
