#!/usr/bin/python3
"""A real SMTP server on 127.0.0.1 for the tests, on aiosmtpd.

Prints "PORT <n>" once it listens, then serves until stdin closes. Each
message is written to OUT/<n>.eml with its envelope in OUT/<n>.env
("from" line, then one line per recipient).

  --tls none|starttls|smtps  how the connection is secured; with TLS a test
                             CA and a certificate for 127.0.0.1/localhost
                             are made in OUT (ca.pem is the CA)
  --auth USER:PASSWORD       AUTH required, with these credentials; each login
                             adds a line to OUT/logins: "tls" or "clear"
  --auth-in-clear            with --tls starttls: AUTH offered, and taken, before
                             STARTTLS too, and STARTTLS not required
  --reject-rcpt ADDRESS      "550 5.1.1 No such user" for this recipient
  --slow-data SECONDS        wait this long before accepting DATA's end
  --drop-data N              close the connection without an answer once the
                             N-th message's data has come in
  --silent-after-data N      never answer the end of data from the N-th message on
  --silent-greeting          accept connections and never say a word
  --silent-quit              never answer QUIT
  --stall-data               stop reading once DATA was answered with 354
  --refuse-starttls          offer STARTTLS, then answer it with 454
"""
import argparse, asyncio, os, select, socket, subprocess, ssl, sys, time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def make_certificates(out):
    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)
    ca_key, ca = os.path.join(out, "ca.key"), os.path.join(out, "ca.pem")
    key, csr, cert = (os.path.join(out, n) for n in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(out, "ext.cnf")
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca,
            "-days", "2", "-subj", "/CN=Pictavo Test CA")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
            "-subj", "/CN=localhost")
    openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
            "-out", cert, "-days", "2", "-extfile", ext)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    return context


class MisbehavingSMTP(SMTP):
    stall_data = refuse_starttls = False

    async def push(self, status):
        await super().push(status)
        if self.stall_data and str(status).startswith("354"):
            await asyncio.sleep(3600)

    async def smtp_STARTTLS(self, arg):
        if self.refuse_starttls:
            return await self.push("454 4.7.0 TLS not available")
        return await super().smtp_STARTTLS(arg)


class MisbehavingController(Controller):
    def __init__(self, handler, stall_data, refuse_starttls, **kwargs):
        super().__init__(handler, **kwargs)
        self.stall_data, self.refuse_starttls = stall_data, refuse_starttls

    def factory(self):
        server = MisbehavingSMTP(self.handler, **self.SMTP_kwargs)
        server.stall_data, server.refuse_starttls = self.stall_data, self.refuse_starttls
        return server


def serve_silently():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen()
    print("PORT", listener.getsockname()[1], flush=True)
    kept = []
    listener.settimeout(0.2)
    while not sys.stdin.closed:
        try:
            kept.append(listener.accept()[0])
        except socket.timeout:
            pass
        if select.select([sys.stdin], [], [], 0)[0] and not sys.stdin.read(1):
            break


class Handler:
    def __init__(self, out, reject, slow, drop, silent):
        self.out, self.reject, self.slow, self.count = out, reject, slow, 0
        self.drop, self.silent, self.seen = drop, silent, 0

    async def handle_QUIT(self, server, session, envelope):
        if self.silent_quit:
            await asyncio.sleep(3600)
        return "221 Bye"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address == self.reject:
            return "550 5.1.1 No such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.seen += 1
        if self.seen == self.drop:
            server.transport.abort()
            return "421 4.3.0 Connection dropped"
        if self.silent and self.seen >= self.silent:
            await asyncio.sleep(3600)
        if self.slow:
            await asyncio.sleep(self.slow)
        self.count += 1
        base = os.path.join(self.out, str(self.count))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".env", "w") as f:
            f.write("\n".join([envelope.mail_from] + envelope.rcpt_tos) + "\n")
        return "250 2.0.0 Ok: queued"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--tls", default="none", choices=["none", "starttls", "smtps"])
    parser.add_argument("--auth")
    parser.add_argument("--reject-rcpt")
    parser.add_argument("--slow-data", type=float, default=0)
    parser.add_argument("--drop-data", type=int, default=0)
    parser.add_argument("--silent-after-data", type=int, default=0)
    parser.add_argument("--auth-in-clear", action="store_true")
    parser.add_argument("--silent-greeting", action="store_true")
    parser.add_argument("--silent-quit", action="store_true")
    parser.add_argument("--stall-data", action="store_true")
    parser.add_argument("--refuse-starttls", action="store_true")
    a = parser.parse_args()
    if a.silent_greeting:
        serve_silently()
        return

    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()

    kwargs = {}
    if a.tls != "none":
        context = make_certificates(a.out)
        if a.tls == "smtps":
            kwargs["ssl_context"] = context
        else:
            kwargs["tls_context"] = context
            kwargs["require_starttls"] = not a.auth_in_clear
    if a.auth:
        user, password = a.auth.split(":", 1)

        def authenticator(server, session, envelope, mechanism, data):
            ok = isinstance(data, LoginPassword) and data.login.decode() == user \
                and data.password.decode() == password
            with open(os.path.join(a.out, "logins"), "a") as f:
                f.write(("tls" if server._tls_protocol or a.tls == "smtps" else "clear") + "\n")
            return AuthResult(success=ok, handled=False)
        kwargs["authenticator"] = authenticator
        kwargs["auth_required"] = True
        # Over implicit TLS the server cannot tell the session is encrypted
        # and would hide AUTH; the socket is TLS from the first byte anyway.
        kwargs["auth_require_tls"] = a.tls == "starttls" and not a.auth_in_clear
    handler = Handler(a.out, a.reject_rcpt, a.slow_data, a.drop_data, a.silent_after_data)
    handler.silent_quit = a.silent_quit
    controller = MisbehavingController(handler, a.stall_data, a.refuse_starttls,
                                       hostname="127.0.0.1", port=port, **kwargs)
    controller.start()
    print("PORT", port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
