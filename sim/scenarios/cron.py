"""The softcam restart scheduler over a sandbox root: the cron daemon installed, a softcam
running and a crontab with another job. With --root DIR the crontab can be read afterwards at
DIR/etc/cron/crontabs/root."""
import os

from scenarios import ours, scenario

CRONTAB = "etc/cron/crontabs/root"
OTHER_JOB = "# the image's own job, which the scheduler leaves alone\n0 3 * * * /usr/bin/backup.sh\n"


def sandbox(root):
    if not ours(root):
        return
    files = {"etc/init.d/crond": "#!/bin/sh\n", "etc/clist.list": "oscam",
             "usr/script/cam/oscam.sh": "#!/bin/sh\n", CRONTAB: OTHER_JOB}
    for rel, text in files.items():
        path = os.path.join(root, rel)
        if not os.path.exists(path):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
            if rel == CRONTAB:
                os.chmod(path, 0o600)


@scenario("camcycle")
def demo_camcycle(host):
    """The scheduler under a skin other than Corvel, so its own skin and row list show."""
    from Components.config import config
    sandbox(os.environ["KIV_ROOT"])
    if ours():
        host.root.link_image("/usr/lib/enigma2/python/Plugins/Extensions/tManager/pics/")
    config.skin.primary_skin.value = "Default/skin.xml"
    from Plugins.Extensions.tManager.camcycle import JBCamcycle
    host.session.open(JBCamcycle)
