"""A peer of the connectionless protocol that shares no code with the engine."""
import socket
import struct

from harness import PATIENCE

MARKER = b"\xff\xff\xff\xff"


class Node:
    def __init__(self, weight):
        self.weight, self.parent, self.children = weight, None, []


def compress(data):
    """The adaptive Huffman code, with a plain list in place of the engine's blocks and leaders."""
    escape = Node(0)
    order, leaves, bits = [escape], {}, []

    def path(node):
        return path(node.parent) + [node.parent.children.index(node)] if node.parent else []

    def exchange(a, b):
        i, j = order.index(a), order.index(b)
        order[i], order[j] = b, a

    def increment(node):
        leader = node
        for later in order[order.index(node) + 1:]:
            if later.weight != node.weight:
                break
            leader = later
        if leader not in (node, node.parent):
            leader.parent.children[leader.parent.children.index(leader)] = node
            node.parent.children[node.parent.children.index(node)] = leader
            leader.parent, node.parent = node.parent, leader.parent
        exchange(leader, node)
        node.weight += 1
        if node.parent:
            increment(node.parent)
            if order[order.index(node) - 1] is node.parent:
                exchange(node, node.parent)

    for byte in data:
        if byte in leaves:
            bits += path(leaves[byte])
            increment(leaves[byte])
            continue
        bits += path(escape) + [byte >> shift & 1 for shift in range(7, -1, -1)]
        fork, leaves[byte] = Node(1), Node(1)
        order[1:1] = [leaves[byte], fork]
        fork.parent, fork.children = escape.parent, [escape, leaves[byte]]
        escape.parent = leaves[byte].parent = fork
        if fork.parent:
            fork.parent.children[fork.parent.children.index(escape)] = fork
            increment(fork.parent)

    number = sum(bit << place for place, bit in enumerate(bits))
    return struct.pack(">H", len(data)) + number.to_bytes(len(bits) // 8 + 1, "little")


class Peer:
    """The server limits the requests of each address, so most steps of a test come from an address of their own."""

    def __init__(self, host, server):
        self.socket = socket.socket(socket.AF_INET6 if ":" in host else socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind((host, 0))
        self.socket.settimeout(PATIENCE)
        self.server = server

    def send(self, text):
        self.socket.sendto(MARKER + (text.encode() if isinstance(text, str) else text), self.server)

    def receive(self):
        while not (packet := self.socket.recv(2048)).startswith(MARKER):
            pass
        return packet[4:].decode()

    def ask(self, text):
        self.send(text)
        return self.receive()

    def connect(self, **keys):
        challenge = self.ask("getchallenge").split()[1]
        keys = {"challenge": challenge, "protocol": 71, "yport": 5, "name": "Ann"} | keys
        userinfo = "".join(f"\\{key}\\{value}" for key, value in keys.items() if value is not None)
        return self.ask(b"connect " + compress(f'"{userinfo}"'.encode()))
