"""A user at the test's desktop, with a real keyboard and mouse."""
import subprocess

from harness import desktop, wait_until


def tool(*command, **options):
    """Runs a program on the desktop and returns its output."""
    return subprocess.run([str(word) for word in command], env=desktop(), capture_output=True, **options).stdout


def xdotool(*arguments):
    return tool("xdotool", *arguments, text=True).strip()


class Window:
    """The visible window with this title, once it is there and has the keyboard."""

    def __init__(self, title):
        self.id = wait_until(lambda: xdotool("search", "--onlyvisible", "--name", f"^{title}$"), title).split()[-1]
        self.activate()

    def activate(self):
        def is_active():
            xdotool("windowactivate", self.id)
            return xdotool("getactivewindow") == self.id
        wait_until(is_active, "the window to be active")

    def press(self, *keys):
        xdotool("key", *keys)

    def type(self, text):
        xdotool("type", text.replace("\n", "\r"))

    def close(self):
        """As the window manager's close button does."""
        self.activate()
        self.press("alt+F4")

    def size(self):
        return tuple(int(side) for side in xdotool("getwindowgeometry", self.id).split()[-1].split("x"))

    def shows(self, color):
        return color in tool("import", "-window", self.id, "-depth", 8, "-format", "%c", "histogram:info:", text=True)
