"""The online clients: the IMDb plugin's similar-titles screen against a TMDb on loopback."""
import os
import shutil

from scenarios import ours, scenario

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TESTS = os.path.join(REPO, "tests", "py")
FIXTURES = os.path.join(TESTS, "online", "fixtures")
PLUGIN = "/usr/lib/enigma2/python/Plugins/Extensions/IMDbKIV/"


def _imdb_plugin_files(root):
    """The plugin's own files under the sandbox root, as the plugin would have them on a box,
    and the pictures it stores before it opens the screen."""
    if not ours(root):
        return
    import hostsim
    import Plugins.Extensions.IMDbKIV as imdb
    installed = os.path.dirname(os.path.abspath(imdb.__file__))
    for rel in ("cfg.cfg", "version", "skin/images/nocover.jpg"):
        target = root + PLUGIN + rel
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy(os.path.join(installed, rel), target)
    hostsim.write_jpeg(root + "/tmp/kivimdb/cover.jpg", 400, 600)
    hostsim.write_jpeg(root + "/tmp/kivimdb/backdrop_slika.jpg", 1280, 720)


@scenario("similar")
def demo_similar(host):
    """Similar titles of a film: OK hands a title to the plugin's search (EXIT comes back),
    INFO shows the plugin's version, EXIT closes."""
    from scenarios.web import Reply, SandboxServer

    server = SandboxServer(time_limit=600).start()
    server.route("/3/movie/550/similar",
                 Reply.file(os.path.join(FIXTURES, "similar_movie.json"), delay=0.8))
    demo_similar.keep = server
    os.environ["KIV_TMDB_API"] = server.url
    _imdb_plugin_files(os.environ["KIV_ROOT"])
    from Plugins.Extensions.IMDbKIV.filmextra import KIVimdbFilmextra
    host.session.open(KIVimdbFilmextra, 550, "Fight Club", "movie")
