#!/usr/bin/env python3
"""Sends a fixed-seed run of malformed requests to listeners on 127.0.0.1.

usage: garbage_requests.py SEED COUNT PLAIN_PORTS TLS_PORTS CA_FILE
(ports comma-separated). Prints one line per answer status seen, "closed" when the connection
ended without one; exits 1 when a listener stops accepting connections.
"""
import random
import socket
import ssl
import sys


def garbage(rng):
    kind = rng.randrange(8)
    if kind == 0:
        return bytes(rng.randrange(256) for _ in range(rng.randrange(1, 400))) + b"\r\n\r\n"
    if kind == 1:
        return b"GET /karecognition/resources HTTP/9.9\r\n\r\n"
    if kind == 2:
        return b"G\x00T / HTTP/1.1\r\nHost: x\r\n\r\n"
    if kind == 3:
        return b"POST /karecognition/resources HTTP/1.1\r\nContent-Length: -5\r\n\r\n"
    if kind == 4:
        return b"GET / HTTP/1.1\r\nno colon here\r\n\r\n"
    if kind == 5:
        return b"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n"
    if kind == 6:
        return b"GET /" + b"a" * 70000 + b" HTTP/1.1\r\n\r\n"
    line = bytearray(b"GET /karecognition/resources HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
    for _ in range(rng.randrange(1, 6)):
        line[rng.randrange(len(line))] = rng.randrange(256)
    # Ends with an empty line whatever the mutations hit, so the head is complete.
    return bytes(line) + b"\r\n\r\n"


def exchange(port, payload, context):
    with socket.create_connection(("127.0.0.1", port), timeout=15) as raw:
        conn = context.wrap_socket(raw, server_hostname="127.0.0.1") if context else raw
        try:
            conn.sendall(payload)
            if not context:
                conn.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        answer = b""
        try:
            while True:
                block = conn.recv(65536)
                if not block:
                    break
                answer += block
        except (OSError, ssl.SSLError):
            pass
    if answer.startswith(b"HTTP/1.1 "):
        return answer[9:12].decode()
    return "closed"


def main():
    seed, count = int(sys.argv[1]), int(sys.argv[2])
    plain = [int(p) for p in sys.argv[3].split(",") if p]
    tls = [int(p) for p in sys.argv[4].split(",") if p]
    context = ssl.create_default_context(cafile=sys.argv[5])
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    rng = random.Random(seed)
    for port, ctx in [(p, None) for p in plain] + [(p, context) for p in tls]:
        for _ in range(count):
            try:
                print(exchange(port, garbage(rng), ctx))
            except ConnectionRefusedError:
                print("refused", port)
                return 1
            except (OSError, ssl.SSLError):
                print("closed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
