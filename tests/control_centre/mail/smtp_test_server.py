#!/usr/bin/python3
"""A local SMTP server for the mail tests, on 127.0.0.1 at a port the system picks.

Prints "PORT <n>" on stdout once it listens, then serves until stdin closes or --lifetime
seconds pass. Every message it accepts is appended to --out as one line of name=hex fields (sender, recipients,
the content after un-stuffing, in hex); every AUTH attempt is appended to --events.

With --auth-reply-file, every AUTH is answered with the bytes of that file as they are at that
moment (a line break in them makes a reply of several lines): a server that says what it likes.

With --quit-reply never, QUIT is logged and never answered (the connection stays open).

Modes "trickle" and "trickle-tls" (TLS from the first byte) send a greeting of 4000 bytes one
byte every --trickle-ms milliseconds, a server that keeps a client waiting without ever being
silent for long.
"""
import argparse
import asyncio
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--mode", default="starttls", choices=["starttls", "implicit", "plain", "silent", "trickle", "trickle-tls"])
    p.add_argument("--user", default="")
    p.add_argument("--password", default="")
    p.add_argument("--only-mechanism", default="")
    p.add_argument("--refuse", default="", choices=["", "mail", "rcpt", "data"])
    p.add_argument("--refuse-text", default="550 5.7.1 refused")
    p.add_argument("--auth-reply-file", default="")
    p.add_argument("--quit-reply", default="answer", choices=["answer", "never"])
    p.add_argument("--out", required=True)
    p.add_argument("--events", required=True)
    p.add_argument("--lifetime", type=float, default=60.0)
    p.add_argument("--trickle-ms", type=float, default=200.0)
    a = p.parse_args()

    def log_event(text):
        with open(a.events, "a", encoding="utf-8") as f:
            f.write(text + "\n")

    def authenticator(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode("utf-8", "replace")
        password = auth_data.password.decode("utf-8", "replace")
        tls = server.transport.get_extra_info("ssl_object") is not None
        log_event(f"AUTH {mechanism} tls={tls} login={login}")
        if a.auth_reply_file:
            with open(a.auth_reply_file, "rb") as f:
                return AuthResult(success=False, handled=False, message=f.read())
        ok = login == a.user and password == a.password
        return AuthResult(success=ok, handled=False)

    class Handler:
        async def handle_MAIL(self, server, session, envelope, address, options):
            if a.refuse == "mail":
                return a.refuse_text
            envelope.mail_from = address
            return "250 OK"

        async def handle_RCPT(self, server, session, envelope, address, options):
            if a.refuse == "rcpt":
                return a.refuse_text
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            if a.refuse == "data":
                return a.refuse_text
            fields = ["from=" + envelope.mail_from.encode("utf-8").hex()]
            fields += ["to=" + t.encode("utf-8").hex() for t in envelope.rcpt_tos]
            fields += ["content=" + envelope.original_content.hex(),
                       "tls=" + ("1" if server.transport.get_extra_info("ssl_object") else "0"),
                       "auth=" + ("1" if session.authenticated else "0")]
            with open(a.out, "a", encoding="ascii") as f:
                f.write(" ".join(fields) + "\n")
            return "250 Message accepted"

        async def handle_QUIT(self, server, session, envelope):
            log_event("QUIT")
            if a.quit_reply == "never":
                await asyncio.sleep(a.lifetime)
            return "221 Bye"

    context = None
    if a.mode in ("starttls", "implicit", "trickle-tls"):
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)

    def factory():
        kwargs = dict(hostname="mail.test", authenticator=authenticator,
                      auth_require_tls=(a.mode == "starttls"))
        if a.only_mechanism:
            kwargs["auth_exclude_mechanism"] = [m for m in ("PLAIN", "LOGIN")
                                                if m != a.only_mechanism]
        if a.mode == "starttls":
            kwargs["tls_context"] = context
            kwargs["require_starttls"] = True
        return SMTP(Handler(), **kwargs)

    async def silent(reader, writer):
        await asyncio.sleep(a.lifetime)

    async def trickle(reader, writer):
        greeting = b"220-" + b"x" * 4000 + b"\r\n220 mail.test\r\n"
        if a.mode == "trickle-tls":
            # The handshake at full speed, then the records of the greeting a byte at a time.
            incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
            tls = context.wrap_bio(incoming, outgoing, server_side=True)
            while True:
                try:
                    tls.do_handshake()
                    break
                except ssl.SSLWantReadError:
                    writer.write(outgoing.read())
                    await writer.drain()
                    data = await reader.read(65536)
                    if not data:
                        return
                    incoming.write(data)
            writer.write(outgoing.read())
            await writer.drain()
            tls.write(greeting)
            greeting = outgoing.read()
        for i in range(len(greeting)):
            writer.write(greeting[i:i + 1])
            await writer.drain()
            await asyncio.sleep(a.trickle_ms / 1000.0)

    async def run():
        loop = asyncio.get_running_loop()
        if a.mode == "silent":
            server = await asyncio.start_server(silent, "127.0.0.1", 0)
        elif a.mode.startswith("trickle"):
            server = await asyncio.start_server(trickle, "127.0.0.1", 0)
        else:
            server = await loop.create_server(
                factory, "127.0.0.1", 0, ssl=context if a.mode == "implicit" else None)
        port = server.sockets[0].getsockname()[1]
        print(f"PORT {port}", flush=True)
        stdin_closed = loop.run_in_executor(None, sys.stdin.read)
        await asyncio.wait([asyncio.ensure_future(stdin_closed)], timeout=a.lifetime)
        server.close()

    asyncio.run(run())
    # The thread reading stdin may still wait; leave without joining it.
    sys.stdout.flush()
    os._exit(0)


if __name__ == "__main__":
    main()
