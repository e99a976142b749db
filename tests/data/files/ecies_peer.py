#!/usr/bin/env python3
"""An independent ECIES peer for tests: the scheme the online service speaks, written from its
description (secp256k1, ephemeral uncompressed point, KDF2-SHA1 over point || shared x, the
first 16 derived bytes key HMAC-SHA1 over ciphertext || 8 zero bytes, the rest is XORed).

  ecies_peer.py decrypt <pkcs8-der-file> <ciphertext-file> <out-file>
  ecies_peer.py encrypt <spki-der-file> <plaintext-file> <out-file>
Exit 3 when the tag does not match.
"""
import hashlib
import hmac
import sys

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec

MAC_KEY = 16
TAG = 20
POINT = 65


def kdf2(secret, length):
    out, counter = b"", 1
    while len(out) < length:
        out += hashlib.sha1(secret + counter.to_bytes(4, "big")).digest()
        counter += 1
    return out[:length]


def decrypt(priv_der, data):
    key = serialization.load_der_private_key(priv_der, None)
    eph, body, tag = data[:POINT], data[POINT:-TAG], data[-TAG:]
    peer = ec.EllipticCurvePublicKey.from_encoded_point(ec.SECP256K1(), eph)
    shared = key.exchange(ec.ECDH(), peer)
    k = kdf2(eph + shared, len(body) + MAC_KEY)
    expected = hmac.new(k[:MAC_KEY], body + b"\0" * 8, hashlib.sha1).digest()
    if not hmac.compare_digest(expected, tag):
        sys.exit(3)
    return bytes(a ^ b for a, b in zip(body, k[MAC_KEY:]))


def encrypt(pub_der, plain):
    pub = serialization.load_der_public_key(pub_der)
    eph = ec.generate_private_key(ec.SECP256K1())
    point = eph.public_key().public_bytes(
        serialization.Encoding.X962, serialization.PublicFormat.UncompressedPoint)
    shared = eph.exchange(ec.ECDH(), pub)
    k = kdf2(point + shared, len(plain) + MAC_KEY)
    body = bytes(a ^ b for a, b in zip(plain, k[MAC_KEY:]))
    tag = hmac.new(k[:MAC_KEY], body + b"\0" * 8, hashlib.sha1).digest()
    return point + body + tag


def main():
    mode, key_file, in_file, out_file = sys.argv[1:5]
    key = open(key_file, "rb").read()
    data = open(in_file, "rb").read()
    result = decrypt(key, data) if mode == "decrypt" else encrypt(key, data)
    open(out_file, "wb").write(result)


if __name__ == "__main__":
    main()
