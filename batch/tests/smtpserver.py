# A mail server for the batch program's tests, on 127.0.0.1 at a free port: every accepted mail
# is written to the given folder as mail-N.eml with mail-N.json (sender, recipients, login), and
# every recipient asked for as a line "address code" of rcpt.log.
# Prints "PORT <n>" once it listens and runs until its standard input closes.
#
#   smtpserver.py FOLDER [--refuse TEXT] [--defer TEXT [--defer-count N]] [--drop TEXT]
#                 [--user U --password P] [--tls CERT KEY]
#
# --refuse: recipients holding TEXT are refused for good (550); --defer: for now (450), the first
# N times each (every time without --defer-count); --drop: the connection is closed at them.
import argparse
import json
import os
import socket
import ssl
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

parser = argparse.ArgumentParser()
parser.add_argument("folder")
parser.add_argument("--refuse", default="")
parser.add_argument("--defer", default="")
parser.add_argument("--defer-count", type=int, default=-1)
parser.add_argument("--drop", default="")
parser.add_argument("--user", default="")
parser.add_argument("--password", default="")
parser.add_argument("--tls", nargs=2, default=None)
args = parser.parse_args()


class Handler:
    def __init__(self):
        self.count = 0
        self.deferred = {}

    def answer(self, server, address):
        if args.drop and args.drop in address:
            server.transport.close()
            return "421 4.3.0 closing"
        if args.refuse and args.refuse in address:
            return "550 5.1.1 <%s>: mailbox unavailable" % address
        if args.defer and args.defer in address:
            times = self.deferred.get(address, 0)
            if args.defer_count < 0 or times < args.defer_count:
                self.deferred[address] = times + 1
                return "450 4.2.1 <%s>: mailbox busy, try later" % address
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        status = self.answer(server, address)
        with open(os.path.join(args.folder, "rcpt.log"), "a") as f:
            f.write("%s %s\n" % (address, status[:3]))
        if status.startswith("250"):
            envelope.rcpt_tos.append(address)
        return status

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(args.folder, "mail-%d" % self.count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        login = session.auth_data
        with open(base + ".json", "w") as f:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos, "login": login,
                       "tls": session.ssl is not None}, f)
        return "250 Message accepted"


def authenticate(server, session, envelope, mechanism, auth_data):
    if isinstance(auth_data, LoginPassword) and auth_data.login == args.user.encode() \
            and auth_data.password == args.password.encode():
        return AuthResult(success=True, auth_data=args.user)
    return AuthResult(success=False, handled=False)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


options = {}
if args.user:
    options.update(authenticator=authenticate, auth_required=True, auth_require_tls=bool(args.tls))
if args.tls:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.tls[0], args.tls[1])
    options.update(tls_context=context, require_starttls=True)

controller = None
for attempt in range(20):
    try:
        controller = Controller(Handler(), hostname="127.0.0.1", port=free_port(), **options)
        controller.start()
        break
    except Exception:
        controller = None
        time.sleep(0.1)
if controller is None:
    print("NOPORT", flush=True)
    sys.exit(1)
print("PORT %d" % controller.port, flush=True)
sys.stdin.read()
controller.stop()
