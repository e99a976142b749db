#!/usr/bin/python3
"""A second WebSocket peer for the client's tests, on python3-websockets, requiring Basic auth.

  ws_peer.py PORT_FILE LOG_FILE USER:PASSWORD

Listens on 127.0.0.1 (an ephemeral port, written to PORT_FILE). A plain GET of
/karecognition/resources answers a HAL root linking every route below as ws:// links; the
routes (after a valid upgrade):
  /echo              answers each message with itself
  /echo-then-close   answers the first message, then closes with 1000
  /close/CODE[/WHY]  closes with that code and reason right away
  /drop              ends the TCP connection without a close frame
  /ping              pings with the payload "are you there" and logs "pong" when it comes back
  /fragments/N       sends one message of N bytes in fragments of 1,000 bytes
  /three             sends three messages right away
  /after-close       sends a close frame of 1008, then a text frame after it
  /split             sends a 10-byte text frame in two parts 1.5 s apart, then a second frame
  /masked            sends a masked text frame (which a server must not) and logs the close
                     code the client answers with
Runs until it is ended by its pid or the process that started it ends.
"""

import asyncio
import base64
import http
import json
import os
import sys

import websockets

ROUTES = ["echo", "echo-then-close", "close/1008/policy", "close/4000", "drop", "ping",
          "fragments/3000", "fragments/2097152", "three", "after-close", "split", "masked"]


def main():
    port_file, log_file, credentials = sys.argv[1:4]
    expected = "Basic " + base64.b64encode(credentials.encode()).decode()
    log = open(log_file, "a", buffering=1)
    port = {}

    async def process_request(path, headers):
        if headers.get("Authorization") != expected:
            return http.HTTPStatus.UNAUTHORIZED, [("Content-Type", "application/json")], \
                b'{"reason":"KAE05","title":"Login failed","detail":"wrong"}'
        if path == "/karecognition/resources":
            links = {"self": {"href": path}}
            for route in ROUTES:
                links[route] = {"href": "ws://127.0.0.1:%d/%s" % (port["value"], route)}
            body = json.dumps({"_links": links}).encode()
            return http.HTTPStatus.OK, [("Content-Type", "application/hal+json")], body
        return None

    async def serve(socket, path):
        try:
            if path == "/echo" or path == "/echo-then-close":
                async for message in socket:
                    await socket.send(message)
                    if path == "/echo-then-close":
                        await socket.close(1000)
                        return
            elif path.startswith("/close/"):
                parts = path.split("/")
                await socket.close(int(parts[2]), parts[3] if len(parts) > 3 else "")
            elif path == "/drop":
                socket.transport.abort()
            elif path == "/ping":
                waiter = await socket.ping(b"are you there")
                await asyncio.wait_for(waiter, 10)
                log.write("pong\n")
                await socket.wait_closed()
            elif path.startswith("/fragments/"):
                size = int(path.split("/")[2])
                text = "x" * size
                await socket.send(text[i:i + 1000] for i in range(0, size, 1000))
                await socket.wait_closed()
            elif path == "/after-close":
                # Written below the library's closing handshake, which would refuse the text.
                await socket.write_frame(True, websockets.frames.OP_CLOSE, b"\x03\xf0gone")
                await socket.write_frame(True, websockets.frames.OP_TEXT, b"after the close")
                await socket.wait_closed()
            elif path == "/split":
                # Raw bytes below the library, which writes a frame in one piece.
                frame = b"\x81\x0a" + b"first-part"
                socket.transport.write(frame[:5])
                await asyncio.sleep(1.5)
                socket.transport.write(frame[5:] + b"\x81\x06second")
                await socket.wait_closed()
            elif path == "/masked":
                key = b"\x01\x02\x03\x04"
                payload = bytes(b ^ key[i % 4] for i, b in enumerate(b"masked"))
                socket.transport.write(b"\x81\x86" + key + payload)
                await socket.wait_closed()
                log.write("close %s\n" % socket.close_code)
            elif path == "/three":
                for i in range(3):
                    await socket.send("message %d" % (i + 1))
                await socket.wait_closed()
        except websockets.exceptions.ConnectionClosed:
            pass

    async def run():
        async with websockets.serve(serve, "127.0.0.1", 0, process_request=process_request,
                                    max_size=None) as server:
            port["value"] = server.sockets[0].getsockname()[1]
            with open(port_file + ".partial", "w") as f:
                f.write(str(port["value"]))
            os.rename(port_file + ".partial", port_file)
            # Ends with the test process that started it, also when that one died.
            parent = os.getppid()
            while os.getppid() == parent:
                await asyncio.sleep(0.5)

    asyncio.run(run())


if __name__ == "__main__":
    main()
