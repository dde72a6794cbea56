#!/usr/bin/env python3
"""FTP server of the download tests.

Serves one folder read-only to one account on 127.0.0.1 and a free port,
prints "PORT <n>" once it listens, and ends by itself after --lifetime
seconds, so that a test that dies cannot leave it running.

Misbehaviours on request:
  --no-mdtm   the server does not know the MDTM command
  --dots      listings also name ".", "..", "sub/.." and "back\\slash"
  --stall N   a download sends N bytes, then nothing more (the connection
              stays open)
  --silent    accept connections but never greet (no FTP at all)
"""
import argparse
import logging
import os
import socket
import sys
import threading
import time


def exit_later(seconds):
    timer = threading.Timer(seconds, lambda: os._exit(0))
    timer.daemon = True
    timer.start()


def announce(port):
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()


def silent_server():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    announce(listener.getsockname()[1])
    held = []
    while True:
        conn, _ = listener.accept()
        held.append(conn)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root")
    ap.add_argument("--user", default="user")
    ap.add_argument("--password", default="password")
    ap.add_argument("--no-mdtm", action="store_true")
    ap.add_argument("--dots", action="store_true")
    ap.add_argument("--stall", type=int, default=0)
    ap.add_argument("--silent", action="store_true")
    ap.add_argument("--lifetime", type=float, default=60)
    args = ap.parse_args()
    exit_later(args.lifetime)
    if args.silent:
        silent_server()
        return

    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.filesystems import AbstractedFS
    from pyftpdlib.handlers import DTPHandler, FTPHandler
    from pyftpdlib.log import config_logging
    from pyftpdlib.servers import FTPServer

    config_logging(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.auth_failed_timeout = 0.1  # answer a wrong password at once
    if args.no_mdtm:
        Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k != "MDTM"}

    if args.dots:
        class DotsFS(AbstractedFS):
            def listdir(self, path):
                return [".", "..", "sub/..", "back\\slash"] + super().listdir(path)

        Handler.abstracted_fs = DotsFS

    if args.stall:
        limit = args.stall

        class StallingDTP(DTPHandler):
            sent = 0

            def use_sendfile(self):
                return False

            def send(self, data):
                if self.sent >= limit:
                    self.del_channel()  # write no more, keep the socket open
                    return 0
                n = super().send(data[: limit - self.sent])
                self.sent += n
                return n

        Handler.dtp_handler = StallingDTP

    server = FTPServer(("127.0.0.1", 0), Handler)
    announce(server.socket.getsockname()[1])
    server.serve_forever()


if __name__ == "__main__":
    main()
