#!/usr/bin/env python3
"""Packs the Chromium extension's folder into a CRX3, the signed file that
Chromium-family browsers install from a policy, and prints the extension
ID that the key gives it.

    pack_crx3.py pack FOLDER KEY.pem OUT.crx
    pack_crx3.py id KEY.pem                 # the ID a key gives
    pack_crx3.py id-of-manifest MANIFEST    # the ID of a manifest's "key"

A CRX3 is "Cr24", the format version 3 and the length of a header (all
little-endian 32-bit), the header, then a zip of the folder. The header is
a small protobuf (CrxFileHeader): the public key with the RSA SHA-256
signature (field 2, AsymmetricKeyProof: public_key 1, signature 2) and the
signed data (field 10000, SignedData: crx_id 1, the first 16 bytes of the
SHA-256 of the DER public key). The signature covers
"CRX3 SignedData\\0", the signed data's length, the signed data and the
zip, so the browser checks that the zip is the one the key's owner packed.
openssl makes the signature; everything else is the standard library.

The zip's members are sorted and carry a fixed time, and RSA PKCS#1 v1.5
signatures are deterministic, so the same folder and key always give the
same bytes. The manifest in the zip names the signing key as its "key":
the browser takes a CRX's ID from the CRX's key, and a manifest that says
the same keeps the unpacked and the packed copy from disagreeing.
"""

import base64
import hashlib
import io
import json
import os
import struct
import subprocess
import sys
import zipfile

MAGIC = b"Cr24"
VERSION = 3
SIGNED_DATA_PREFIX = b"CRX3 SignedData\x00"
# The zip's time stamp for every member; the earliest a zip can hold.
FIXED_TIME = (1980, 1, 1, 0, 0, 0)


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def length_delimited(field, payload):
    """One protobuf field of wire type 2 (bytes or a message)."""
    return varint(field << 3 | 2) + varint(len(payload)) + payload


def public_key_der(key_path):
    return subprocess.run(["openssl", "pkey", "-in", key_path, "-pubout", "-outform", "DER"],
                          check=True, capture_output=True).stdout


def extension_id(der):
    """The ID the browsers give an extension of this key: the first 32 hex
    digits of the key's SHA-256, 0-9a-f written as a-p."""
    return "".join(chr(ord("a") + int(digit, 16)) for digit in hashlib.sha256(der).hexdigest()[:32])


def sign(key_path, message):
    return subprocess.run(["openssl", "dgst", "-sha256", "-sign", key_path],
                          input=message, check=True, capture_output=True).stdout


def zipped(folder, der):
    """The folder's files as a zip, the manifest's "key" set to `der`."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        names = sorted(os.path.relpath(os.path.join(root, name), folder)
                       for root, _, files in os.walk(folder) for name in files)
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            if name == "manifest.json":
                manifest = json.loads(data)
                manifest["key"] = base64.b64encode(der).decode()
                data = (json.dumps(manifest, indent=2, ensure_ascii=False) + "\n").encode()
            member = zipfile.ZipInfo(name.replace(os.sep, "/"), FIXED_TIME)
            member.compress_type = zipfile.ZIP_DEFLATED
            member.external_attr = 0o644 << 16
            archive.writestr(member, data)
    return buffer.getvalue()


def crx3(folder, key_path):
    der = public_key_der(key_path)
    archive = zipped(folder, der)
    signed_data = length_delimited(1, hashlib.sha256(der).digest()[:16])
    signature = sign(key_path, SIGNED_DATA_PREFIX + struct.pack("<I", len(signed_data)) +
                     signed_data + archive)
    proof = length_delimited(1, der) + length_delimited(2, signature)
    header = length_delimited(2, proof) + length_delimited(10000, signed_data)
    return MAGIC + struct.pack("<II", VERSION, len(header)) + header + archive, extension_id(der)


def main(argv):
    if len(argv) == 5 and argv[1] == "pack":
        folder, key_path, out = argv[2:]
        data, crx_id = crx3(folder, key_path)
        # Written beside and renamed, so that an interrupted build leaves no
        # half a file that the next one would take as made.
        with open(out + ".new", "wb") as f:
            f.write(data)
        os.replace(out + ".new", out)
        print(crx_id)
    elif len(argv) == 3 and argv[1] == "id":
        print(extension_id(public_key_der(argv[2])))
    elif len(argv) == 3 and argv[1] == "id-of-manifest":
        with open(argv[2], encoding="utf-8") as f:
            print(extension_id(base64.b64decode(json.load(f)["key"])))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
