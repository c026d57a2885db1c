# SPDX-License-Identifier: GPL-3.0-or-later
"""A speech server that says nothing: it answers Speech Dispatcher's SSIP protocol on a
Unix socket, as a screen reader's speech client expects, and writes each text it is asked
to speak to a log, one utterance a line. Nothing is played.

Usage: silentspeech.py SOCKET LOG

The log lines are "SPEAK<TAB>text" (SSML markup removed, line breaks as spaces),
"CHAR<TAB>c", "KEY<TAB>name" and "CANCEL"; each is flushed at once, so a test can wait on
the log. The server ends on SIGTERM."""

import html
import itertools
import os
import re
import signal
import socket
import sys
import threading

message_ids = itertools.count(1)
client_ids = itertools.count(1)
log_lock = threading.Lock()


def plain(ssml):
    """The text a synthesizer would read out of an SSML document."""
    text = re.sub(r"<[^>]*>", "", ssml)
    return " ".join(html.unescape(text).split())


class Client:
    def __init__(self, connection, log):
        self.connection = connection
        self.log = log
        self.buffer = b""
        self.client_id = next(client_ids)
        self.notify = False

    def line(self):
        while b"\r\n" not in self.buffer:
            data = self.connection.recv(4096)
            if not data:
                raise EOFError
            self.buffer += data
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line.decode("utf-8", "replace")

    def reply(self, code, message, data=()):
        lines = [f"{code}-{item}" for item in data] + [f"{code} {message}"]
        self.connection.sendall("".join(f"{line}\r\n" for line in lines).encode("utf-8"))

    def record(self, *fields):
        with log_lock:
            self.log.write("\t".join(fields) + "\n")
            self.log.flush()

    def queued(self):
        """Acknowledges a message; one that is spoken at once has begun and ended too."""
        message_id = next(message_ids)
        self.reply(225, "OK MESSAGE QUEUED", [message_id])
        if self.notify:
            for code, event in ((701, "BEGIN"), (702, "END")):
                self.reply(code, event, [message_id, self.client_id])

    def speak(self):
        self.reply(230, "OK RECEIVING DATA")
        lines = []
        while (line := self.line()) != ".":
            # A data line that starts with a dot has it doubled.
            lines.append(line[1:] if line.startswith("..") else line)
        self.record("SPEAK", plain("\n".join(lines)))
        self.queued()

    def serve(self):
        while True:
            words = self.line().split(" ")
            command = words[0].upper()
            args = [word.upper() for word in words[1:]]
            if command == "SPEAK":
                self.speak()
            elif command in ("CHAR", "KEY", "SOUND_ICON"):
                self.record(command, " ".join(words[1:]))
                self.queued()
            elif command in ("CANCEL", "STOP"):
                self.record("CANCEL")
                self.reply(210, "OK CANCELED")
            elif command == "HISTORY" and args[:2] == ["GET", "CLIENT_ID"]:
                self.reply(245, "OK CLIENT ID SENT", [self.client_id])
            elif command == "LIST" and args[:1] == ["OUTPUT_MODULES"]:
                self.reply(250, "OK MODULE LIST SENT", ["silent"])
            elif command == "LIST" and args[:1] == ["SYNTHESIS_VOICES"]:
                self.reply(249, "OK VOICE LIST SENT", ["silent\tru\tnone"])
            elif command == "GET":
                self.reply(251, "OK GET RETURNED", ["0"])
            elif command == "SET" and args[1:2] == ["NOTIFICATION"]:
                self.notify = self.notify or args[-1] == "ON"
                self.reply(261, "OK NOTIFICATION SET")
            elif command == "QUIT":
                self.reply(231, "HAPPY HACKING")
                return
            else:
                # SET, PAUSE, RESUME and the rest change nothing that is heard.
                self.reply(200, "OK")


def handle(connection, log):
    with connection:
        try:
            Client(connection, log).serve()
        except (EOFError, OSError):
            pass


def main():
    path, log_path = sys.argv[1:3]
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    with open(log_path, "a", encoding="utf-8") as log, \
            socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as server:
        server.bind(path)
        server.listen()
        while True:
            connection, _ = server.accept()
            threading.Thread(target=handle, args=(connection, log), daemon=True).start()


if __name__ == "__main__":
    main()
