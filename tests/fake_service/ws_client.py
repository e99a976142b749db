#!/usr/bin/python3
"""A WebSocket client for the fake service's tests, independent of the program's client.

  ws_client.py library URL CREDENTIALS REQUESTS_FILE
      Connects with python3-websockets (Basic auth), sends each request of the JSON list in
      turn and reads the answers up to END_OF_STREAM, an error end or the close. Prints JSON:
      {"handshake": "ok" or the error, "answers": [[{"ms", "data"}...]...], "close": {...}}.
  ws_client.py raw URL CREDENTIALS PLAN_FILE
      The same over a plain socket, frame by frame: PLAN is {"headers": {...}, "send": [...],
      "readSeconds": n}; each item of "send" is {"text": ...} or {"size": n} (a text frame of n
      bytes). Prints the upgrade answer and every frame received (opcode, fin, payload as
      latin-1), answering pings and closes as the protocol says.
"""

import asyncio
import base64
import json
import os
import socket
import sys
import time
import urllib.parse


def basic(credentials):
    return "Basic " + base64.b64encode(credentials.encode()).decode()


async def library(url, credentials, requests):
    import websockets

    result = {"handshake": "ok", "answers": [], "close": None}
    try:
        connection = await websockets.connect(
            url, extra_headers={"Authorization": basic(credentials)}, max_size=None,
            open_timeout=10)
    except websockets.exceptions.InvalidStatusCode as error:
        result["handshake"] = "status %d" % error.status_code
        return result
    except Exception as error:  # the handshake was refused by the library
        result["handshake"] = type(error).__name__ + ": " + str(error)
        return result
    try:
        for request in requests:
            answer = []
            result["answers"].append(answer)
            started = time.monotonic()
            if request is None:  # a message the fake sends of its own accord
                data = await asyncio.wait_for(connection.recv(), 10)
                answer.append({"ms": round((time.monotonic() - started) * 1000), "data": data})
                continue
            await connection.send(request)
            while True:
                data = await asyncio.wait_for(connection.recv(), 10)
                answer.append({"ms": round((time.monotonic() - started) * 1000), "data": data})
                try:
                    code = json.loads(data).get("responseCode")
                except (ValueError, AttributeError):
                    code = None
                if code in ("END_OF_STREAM", "API_ERROR", "BROKER_ERROR", "STREAM_CANCELLED"):
                    break
        await connection.close()
    except websockets.exceptions.ConnectionClosed as closed:
        result["close"] = {"code": closed.code, "reason": closed.reason}
    except asyncio.TimeoutError:
        result["close"] = {"timeout": True}
    if result["close"] is None and connection.close_code is not None:
        result["close"] = {"code": connection.close_code, "reason": connection.close_reason}
    return result


def frame(opcode, payload, fin=True):
    mask = os.urandom(4)
    head = bytes([(0x80 if fin else 0) | opcode])
    n = len(payload)
    if n < 126:
        head += bytes([0x80 | n])
    elif n < 65536:
        head += bytes([0x80 | 126]) + n.to_bytes(2, "big")
    else:
        head += bytes([0x80 | 127]) + n.to_bytes(8, "big")
    return head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


def read_exactly(sock, n, buffer):
    while len(buffer) < n:
        block = sock.recv(65536)
        if not block:
            raise EOFError
        buffer += block
    data, rest = buffer[:n], buffer[n:]
    return data, rest


def raw(url, credentials, plan):
    parts = urllib.parse.urlsplit(url)
    sock = socket.create_connection((parts.hostname, parts.port), timeout=10)
    key = base64.b64encode(os.urandom(16)).decode()
    headers = {"Host": "%s:%d" % (parts.hostname, parts.port), "Upgrade": "websocket",
               "Connection": "Upgrade", "Sec-WebSocket-Key": key,
               "Sec-WebSocket-Version": "13", "Authorization": basic(credentials)}
    for name, value in plan.get("headers", {}).items():
        if value is None:
            headers.pop(name, None)
        else:
            headers[name] = value
    head = "GET %s HTTP/1.1\r\n" % (parts.path or "/")
    head += "".join("%s: %s\r\n" % item for item in headers.items()) + "\r\n"
    sock.sendall(head.encode())
    buffer = b""
    while b"\r\n\r\n" not in buffer:
        block = sock.recv(65536)
        if not block:
            break
        buffer += block
    answer, _, buffer = buffer.partition(b"\r\n\r\n")
    lines = answer.decode("latin-1").split("\r\n")
    result = {"status": int(lines[0].split()[1]) if lines and len(lines[0].split()) > 1 else 0,
              "headers": dict(line.split(": ", 1) for line in lines[1:] if ": " in line),
              "frames": []}
    if result["status"] != 101:
        length = int(result["headers"].get("Content-Length", "0"))
        body = buffer
        while len(body) < length:
            block = sock.recv(65536)
            if not block:
                break
            body += block
        result["body"] = body.decode("utf-8", "replace")
        return result
    for item in plan.get("send", []):
        payload = item["text"].encode() if "text" in item else b"x" * item["size"]
        data = frame(1, payload)
        if item.get("unmasked"):
            data = bytes([data[0], data[1] & 0x7F]) + data[2:]  # wrong: the mask bit cleared
        sock.sendall(data)
    deadline = time.monotonic() + plan.get("readSeconds", 3)
    sock.settimeout(0.2)
    while time.monotonic() < deadline:
        try:
            first, buffer = read_exactly(sock, 2, buffer)
            length = first[1] & 0x7F
            if length == 126:
                extra, buffer = read_exactly(sock, 2, buffer)
                length = int.from_bytes(extra, "big")
            elif length == 127:
                extra, buffer = read_exactly(sock, 8, buffer)
                length = int.from_bytes(extra, "big")
            payload, buffer = read_exactly(sock, length, buffer)
        except socket.timeout:
            continue
        except (EOFError, ConnectionError):
            result["frames"].append({"end": "tcp"})
            break
        opcode = first[0] & 0x0F
        result["frames"].append({"opcode": opcode, "fin": bool(first[0] & 0x80),
                                 "masked": bool(first[1] & 0x80),
                                 "payload": payload.decode("latin-1")})
        if opcode == 9:
            sock.sendall(frame(10, payload))
        elif opcode == 8:
            sock.sendall(frame(8, payload[:2]))
            break
    sock.close()
    return result


def main():
    mode, url, credentials, path = sys.argv[1:5]
    with open(path, encoding="utf-8") as file:
        given = json.load(file)
    if mode == "library":
        result = asyncio.run(library(url, credentials, given))
    else:
        result = raw(url, credentials, given)
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()
