"""Reads a CRX3 file as a Chromium-family browser does before it installs
one: the magic and version, the header's key proofs and signed data, the
zip; and checks a proof's signature with openssl, on its own, so that a
fault of the packer cannot hide behind a fault of the same code here.

    crx = Crx3("korvalin-page-watch.crx")
    crx.signature_verifies(crx.proofs[0])
    zipfile.ZipFile(io.BytesIO(crx.archive))
"""

import hashlib
import os
import struct
import subprocess
import tempfile

SIGNED_DATA_PREFIX = b"CRX3 SignedData\x00"


def _varint(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, at


def fields(message):
    """The (field number, bytes) of a protobuf message made of
    length-delimited fields; any other wire type is a fault here."""
    out, at = [], 0
    while at < len(message):
        tag, at = _varint(message, at)
        if tag & 7 != 2:
            raise ValueError(f"field {tag >> 3} has wire type {tag & 7}")
        length, at = _varint(message, at)
        if at + length > len(message):
            raise ValueError(f"field {tag >> 3} runs past the message")
        out.append((tag >> 3, message[at:at + length]))
        at += length
    return out


def chromium_id(der):
    """The browsers' ID for a DER public key: the first 32 hex digits of its
    SHA-256, each digit 0-f written as a-p."""
    return "".join(chr(ord("a") + int(d, 16)) for d in hashlib.sha256(der).hexdigest()[:32])


class Crx3:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if data[:4] != b"Cr24":
            raise ValueError(f"{path}: no Cr24 magic")
        version, header_size = struct.unpack("<II", data[4:12])
        if version != 3:
            raise ValueError(f"{path}: format version {version}")
        header = data[12:12 + header_size]
        self.archive = data[12 + header_size:]
        # sha256_with_rsa proofs (2): public_key (1), signature (2).
        self.proofs = [dict(fields(proof)) for number, proof in fields(header) if number == 2]
        signed = [value for number, value in fields(header) if number == 10000]
        if len(signed) != 1:
            raise ValueError(f"{path}: {len(signed)} signed data fields")
        self.signed_data = signed[0]
        self.crx_id = dict(fields(self.signed_data)).get(1)

    def signed_message(self):
        return (SIGNED_DATA_PREFIX + struct.pack("<I", len(self.signed_data)) + self.signed_data +
                self.archive)

    def signature_verifies(self, proof):
        """Whether openssl finds the proof's signature good for the key."""
        with tempfile.TemporaryDirectory() as scratch:
            key, signature = os.path.join(scratch, "key.der"), os.path.join(scratch, "sig")
            with open(key, "wb") as f:
                f.write(proof[1])
            with open(signature, "wb") as f:
                f.write(proof[2])
            done = subprocess.run(["openssl", "dgst", "-sha256", "-keyform", "DER", "-verify", key,
                                   "-signature", signature], input=self.signed_message(),
                                  capture_output=True)
            return done.returncode == 0
