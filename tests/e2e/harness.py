"""Runs the real executable, named by the environment variable NEMRA, as a user or an operator would.

    NEMRA=$PWD/build/linux/nemra python3 -m unittest discover -s tests/e2e -p test_core.py
"""
import atexit
import functools
import os
import pathlib
import re
import resource
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest

EXECUTABLE = pathlib.Path(os.environ["NEMRA"]).resolve()
WINDOWS = EXECUTABLE.suffix == ".exe"
PATIENCE = 120  # seconds; only a failing test waits that long
# By its path: Wine looks a bare name up through the shell, which now and then fails under load as the prefix starts.
WINEBOOT = r"C:\windows\system32\wineboot.exe"


def wait_until(condition, what):
    """Returns the condition's first true result."""
    deadline = time.monotonic() + PATIENCE
    while not (result := condition()):
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what}")
        time.sleep(0.02)
    return result


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def _start_service(*command, **options):
    service = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **options)
    atexit.register(lambda: (service.terminate(), service.wait()))


@functools.cache
def desktop():
    """The environment of a private display with a window manager, a silent sound card, and Wine if it is needed."""
    folder = tempfile.mkdtemp(prefix="nemra-desktop-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)

    reader, writer = os.pipe()
    _start_service("Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x1024x24", "-noreset", pass_fds=[writer])
    os.close(writer)
    with open(reader) as announcement:
        display = ":" + announcement.readline().strip()

    # Each build's suite has a Wine prefix of its own, since a run that starts Wine ends the server of its prefix first.
    environment = os.environ | {
        "DISPLAY": display, "XDG_RUNTIME_DIR": folder, "XDG_CONFIG_HOME": folder, "PULSE_SERVER": f"unix:{folder}/pulse-socket",
        "WINEPREFIX": str(EXECUTABLE.parent / "wine-e2e"), "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=",
        "LP_NUM_THREADS": "2"}
    environment.pop("WAYLAND_DISPLAY", None)

    _start_service("openbox", env=environment)
    _start_service("pulseaudio", "-n", "--exit-idle-time=-1", "-L", "module-null-sink",
                   "-L", f"module-native-protocol-unix auth-anonymous=1 socket={folder}/pulse-socket", env=environment)
    wait_until(lambda: os.path.exists(f"{folder}/pulse-socket"), "the sound server")
    wait_until(lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=environment,
                                                     capture_output=True, text=True).stdout, "the window manager")
    return environment


@functools.cache
def start_wine():
    """Wine's own processes must not inherit the pipes of a run, or those would never close."""
    quiet = dict(env=desktop(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.makedirs(desktop()["WINEPREFIX"], exist_ok=True)
    subprocess.run(["wineserver", "-k"], **quiet)
    subprocess.run(["wineserver", "-p"], **quiet)
    atexit.register(subprocess.run, ["wineserver", "-k"], **quiet)
    subprocess.run(["wine", WINEBOOT], check=True, **quiet)


def _limit_child(input_closed, file_size_limit, windows):
    """Runs in the child before the executable starts. A file that reaches the limit fails the write, as a full disk does,
    once the signal that the limit sends is ignored: the engine does that itself, Wine does not."""
    if input_closed:
        os.close(0)
    if file_size_limit is not None:
        if windows:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))


class Engine:
    """One run of the executable, with its console on pipes, or with standard input closed as some service managers
    start a server, and optionally with a limit to the size of the files that it writes, or started by the command
    `wrapper`, which ends by running the words that follow it. On Linux, `preload` names libraries to load into it
    first; `variables` are added to its environment. `settings` become "+set" lines."""

    def __init__(self, home, *lines, executable=EXECUTABLE, input_closed=False, file_size_limit=None, wrapper=(),
                 preload=(), variables={}, **settings):
        self.home = pathlib.Path(home)
        self.game = self.home / "velkor"
        self.output = ""
        self._seen = 0
        self._marks = 0
        self._ended = False

        windows = executable.suffix == ".exe"
        if windows:
            start_wine()
        settings = {"fs_homepath": f"Z:{home}" if windows else home, "net_ip": "127.0.0.1", "net_ip6": "::1",
                    "net_port": free_port(), "net_port6": free_port()} | settings
        self.port, self.port6 = settings["net_port"], settings["net_port6"]

        arguments = [word for name, value in settings.items() for word in ("+set", name, str(value))]
        arguments += [word for line in lines for word in f"+{line}".split()]
        dedicated = bool(settings.get("dedicated"))
        environment = (desktop() if windows or not dedicated else dict(os.environ)) | variables
        if not windows:
            # Were the driver unloaded before the exit, the leak checker would take its globals for lost.
            preload = (() if dedicated else ("libvulkan_lvp.so",)) + tuple(preload)
            if preload:
                environment["LD_PRELOAD"] = " ".join(preload)
        self.process = subprocess.Popen(
            [*wrapper, *["wine"] * windows, executable, *arguments], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, env=environment,
            preexec_fn=functools.partial(_limit_child, input_closed, file_size_limit, windows))
        threading.Thread(target=self._gather, daemon=True).start()

    def _gather(self):
        with self.process.stdout as pipe:
            while piece := pipe.read1():
                self.output += piece.decode("latin-1").replace("\r", "")
        self._ended = True

    def send(self, line):
        self.process.stdin.write(line.encode("latin-1") + b"\n")
        self.process.stdin.flush()

    def expect(self, pattern):
        """Waits for the pattern in the output that follows the last match, and returns the match."""
        def search():
            ended = self._ended
            match = re.compile(pattern, re.M).search(self.output, self._seen)
            assert match or not ended, "the engine ended"
            return match
        try:
            match = wait_until(search, "it")
        except AssertionError as error:
            raise AssertionError(f"no {pattern!r}: {error}\n{self.output[-4000:]}") from None
        self._seen = match.end()
        return match

    def run(self, line):
        """Types the line, and returns what was printed until it had run."""
        self._marks += 1
        self.send(f"echo begin-{self._marks}\n{line}\necho end-{self._marks}")
        return self.expect(rf"begin-{self._marks}\n((?s:.*?))end-{self._marks}\n")[1]

    def get(self, variable):
        return re.search(r'is:"(.*?)"', self.run(f"print {variable}"))[1]

    def wait(self):
        """Waits for the end, and returns the exit code."""
        try:
            code = self.process.wait(PATIENCE)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the engine did not end\n{self.output[-4000:]}") from None
        wait_until(lambda: self._ended, "the last output")
        return code

    def quit(self):
        self.send("quit")
        assert self.wait() == 0, f"exit code {self.process.returncode}\n{self.output[-6000:]}"

    def kill(self):
        self.process.kill()
        self.process.wait()
        try:
            self.process.stdin.close()
        except BrokenPipeError:
            pass


class EngineTest(unittest.TestCase):
    """Each test has a home path of its own, and no engine outlives it."""

    def setUp(self):
        self.home = self.new_home()

    def new_home(self):
        home = pathlib.Path(tempfile.mkdtemp(prefix="nemra-"))
        (home / "velkor").mkdir()
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        return home

    def start(self, *lines, home=None, **settings):
        engine = Engine(home or self.home, *lines, **settings)
        self.addCleanup(engine.kill)
        return engine

    def server(self, *lines, **settings):
        """A dedicated server that has finished starting."""
        engine = self.start(*lines, **{"dedicated": 1} | settings)
        engine.expect("Working directory")
        return engine

    def client(self, *lines, **settings):
        """A client in a small window that has finished starting."""
        engine = self.start(*lines, **{"r_customWidth": 640, "r_customHeight": 360} | settings)
        engine.expect("Working directory")
        return engine
