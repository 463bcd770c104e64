"""Checks that includes point only up the layers, and that the operating system shows only in platform/."""
import pathlib
import re
import sys

LAYERS = ["base", "abi", "formats", "platform", "common", "filesystem", "network", "vm", "collision", "botlib",
          "renderer", "sound", "server", "client", "engine"]
SYSTEM = re.compile(r"#\s*include <(windows|winsock|ws2|unistd|fcntl|dlfcn|sys/|SDL)|\b_WIN32\b|\b__linux__\b")


def highest_layer(path):
    """What the file may include. The platform's headers are low, but what supplies them calls the core."""
    if path.parts[0] != "platform" or len(path.parts) == 2 or "system" in path.parts:
        return path.parts[0]
    return "engine" if "entry" in path.parts else "common"


def faults(root):
    for file in sorted(root.rglob("*")):
        if file.suffix not in (".h", ".cpp"):
            continue
        path, text = file.relative_to(root), file.read_text()
        for layer in re.findall(r'#include "(\w+)/', text):
            if layer in LAYERS and LAYERS.index(layer) > LAYERS.index(highest_layer(path)):
                yield f"{path} includes {layer}/"
        if path.parts[0] != "platform" and SYSTEM.search(text):
            yield f"{path} depends on the operating system"


sys.exit("\n".join(faults(pathlib.Path(sys.argv[1]))) or 0)
