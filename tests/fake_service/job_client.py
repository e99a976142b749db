#!/usr/bin/python3
"""A transcription job done against the fake service with python3-cryptography and zlib only.

  job_client.py BASE CONTROL CREDENTIALS MEDIA OUT_DIR [--chunks N] [--resume ID]

BASE is the fake's http://127.0.0.1:PORT, CONTROL its control endpoint. Makes a secp256k1 key
pair (the public key as Base64 of its DER X.509 form in lines of 72 characters, each ended by a
line feed; the private key as PKCS#8 DER in OUT_DIR/key.der), creates the job, uploads MEDIA in
the chunks the descriptors ask for (the first chunk is first sent with a wrong CRC-32 and once
with one CR LF missing), finishes, moves the job to TRANSCRIPT_PROVIDED through the control
endpoint and saves the result's bytes in OUT_DIR/result.bin. With --chunks N it stops after N
chunks (sending the last one twice); --resume ID continues that job from its resource. Prints a
JSON summary.
"""

import base64
import json
import sys
import urllib.error
import urllib.request
import zlib

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec

BOUNDARY = "karecognitionUpload"


class Client:
    def __init__(self, base, credentials):
        self.base = base
        self.auth = "Basic " + base64.b64encode(credentials.encode()).decode()

    def request(self, method, href, body=None, headers=None):
        url = href if href.startswith("http") else self.base + href
        data = body if isinstance(body, (bytes, type(None))) else json.dumps(body).encode()
        all_headers = {"Authorization": self.auth, "Accept": "application/json",
                       "Content-Type": "application/json"}
        all_headers.update(headers or {})
        if data is None and method == "POST":
            data = b""
        request = urllib.request.Request(url, data=data, method=method, headers=all_headers)
        try:
            with urllib.request.urlopen(request, timeout=30) as answer:
                return answer.status, answer.read()
        except urllib.error.HTTPError as error:
            return error.code, error.read()

    def json(self, method, href, body=None, headers=None):
        status, raw = self.request(method, href, body, headers)
        return status, json.loads(raw) if raw else {}


def link(resource, rel):
    return resource["_links"][rel]["href"]


def chunk_body(name, data, crlf_missing=False):
    head = ('--%s\r\nContent-Disposition: form-data; name="file"; filename="%s"\r\n'
            'Content-Length: %d\r\nContent-Type: audio/mpeg\r\n\r\n' % (BOUNDARY, name, len(data)))
    tail = ("\r\n" if crlf_missing else "\r\n\r\n") + "--%s--\r\n" % BOUNDARY
    return head.encode() + data + tail.encode()


def main():
    base, control, credentials, media, out = sys.argv[1:6]
    options = sys.argv[6:]
    stop_after = int(options[options.index("--chunks") + 1]) if "--chunks" in options else None
    resume = options[options.index("--resume") + 1] if "--resume" in options else None
    client = Client(base, credentials)
    data = open(media, "rb").read()
    summary = {"chunkStatuses": [], "offsets": []}

    status, root = client.json("GET", "/karecognition/resources")
    status, me = client.json("GET", link(root, "myuser"))
    if resume:
        status, jobs = client.json("GET", link(me, "jobs"))
        job = next(j for j in jobs["_embedded"]["jobs"] if j["technicalId"] == resume)
        status, job = client.json("GET", link(job, "self"))
    else:
        key = ec.generate_private_key(ec.SECP256K1())
        der = key.public_key().public_bytes(serialization.Encoding.DER,
                                            serialization.PublicFormat.SubjectPublicKeyInfo)
        text = base64.b64encode(der).decode()
        pem_lines = "".join(text[i:i + 72] + "\n" for i in range(0, len(text), 72))
        open(out + "/key.der", "wb").write(key.private_bytes(
            serialization.Encoding.DER, serialization.PrivateFormat.PKCS8,
            serialization.NoEncryption()))
        body = {"fileSize": len(data), "duration": 75, "encryptionKey": pem_lines,
                "checksum": zlib.crc32(data), "locale": "de_DE",
                "options": {"tsPattern": "#HH:MM:ss-m#", "tsPlacement": "END_OF_PARAGRAPH",
                            "pauseType": "FIX", "pauseThresholdSeconds": 1000},
                "wordList": "Müller, Hallo"}
        status, job = client.json("POST", link(me, "jobs"), body)
        summary["created"] = status
        summary["wordList"] = job.get("wordList")
    technical_id = job["technicalId"]
    summary["technicalId"] = technical_id
    status, upload = client.json("GET", link(job, "upload"))
    step, sent = upload, 0
    while "nextChunk" in step["_links"]:
        status, chunk = client.json("GET", link(step, "nextChunk"))
        offset, size = chunk["offset"], chunk["size"]
        summary["offsets"].append(offset)
        piece = data[offset:offset + size]
        crc = zlib.crc32(piece)
        target = link(chunk, "self")
        headers = {"Content-Type": "multipart/form-data; boundary=" + BOUNDARY}
        name = technical_id + ".mp3"
        if sent == 0 and not resume:
            wrong, _ = client.request("POST", "%s?checksum=%d" % (target, crc ^ 1),
                                      chunk_body(name, piece), headers)
            short, _ = client.request("POST", "%s?checksum=%d" % (target, crc),
                                      chunk_body(name, piece, crlf_missing=True), headers)
            summary["wrongCrc"], summary["oneCrlfMissing"] = wrong, short
        status, step = client.json("POST", "%s?checksum=%d" % (target, crc),
                                   chunk_body(name, piece), headers)
        summary["chunkStatuses"].append(status)
        sent += 1
        if stop_after is not None and sent == stop_after:
            again, _ = client.json("POST", "%s?checksum=%d" % (target, crc),
                                   chunk_body(name, piece), headers)
            summary["repeated"] = again
            json.dump(summary, sys.stdout)
            return
    summary["progress"] = step.get("progressPercent")
    while "finish" in step["_links"]:
        status, step = client.json("POST", link(step, "finish"))
        summary["finish"] = status
    summary["status"] = step.get("status")

    request = urllib.request.Request(
        control + "/control/jobs/status", method="POST",
        data=json.dumps({"technicalId": technical_id, "status": "TRANSCRIPT_PROVIDED"}).encode())
    urllib.request.urlopen(request, timeout=30).read()
    status, job = client.json("GET", link(job, "self"))
    status, raw = client.request("GET", link(job, "json"),
                                 headers={"Accept": "application/octet-stream"})
    summary["result"] = status
    open(out + "/result.bin", "wb").write(raw)
    json.dump(summary, sys.stdout)


if __name__ == "__main__":
    main()
