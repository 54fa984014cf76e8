"""Independent AES Crypt (version 2) reader and writer, checked against the library both ways.

usage: aescrypt_interop.py PATH_TO_aescrypt_cli
"""
import hashlib
import hmac
import os
import subprocess
import sys
import tempfile

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def stretch(iv, password):
    digest = iv + bytes(16)
    pw = password.encode("utf-16-le")
    for _ in range(8192):
        digest = hashlib.sha256(digest + pw).digest()
    return digest


def cbc(key, iv, data, encrypt):
    c = Cipher(algorithms.AES(key), modes.CBC(iv))
    op = c.encryptor() if encrypt else c.decryptor()
    return op.update(data) + op.finalize()


def encrypt(plain, password):
    iv1, iv2, key2 = os.urandom(16), os.urandom(16), os.urandom(32)
    key1 = stretch(iv1, password)
    ext = b"CREATED_BY\0interop-check"
    head = b"AES\x02\x00" + len(ext).to_bytes(2, "big") + ext + b"\x00\x00"
    session = cbc(key1, iv1, iv2 + key2, True)
    pad = (16 - len(plain) % 16) % 16
    body = cbc(key2, iv2, plain + bytes([pad]) * pad, True)
    return (head + iv1 + session + hmac.new(key1, session, hashlib.sha256).digest() + body
            + bytes([len(plain) % 16]) + hmac.new(key2, body, hashlib.sha256).digest())


def decrypt(data, password):
    assert data[:3] == b"AES" and data[3] == 2, "not AES Crypt version 2"
    pos = 5
    while True:
        n = int.from_bytes(data[pos:pos + 2], "big")
        pos += 2
        if n == 0:
            break
        pos += n
    iv1, session, mac1 = data[pos:pos + 16], data[pos + 16:pos + 64], data[pos + 64:pos + 96]
    key1 = stretch(iv1, password)
    assert hmac.compare_digest(hmac.new(key1, session, hashlib.sha256).digest(), mac1), "header HMAC"
    inner = cbc(key1, iv1, session, False)
    iv2, key2 = inner[:16], inner[16:]
    body, last, mac2 = data[pos + 96:-33], data[-33], data[-32:]
    assert hmac.compare_digest(hmac.new(key2, body, hashlib.sha256).digest(), mac2), "content HMAC"
    plain = cbc(key2, iv2, body, False)
    return plain[:len(plain) - 16 + last] if last else plain


def main():
    cli = sys.argv[1]
    password = "Brx_Db7_p\u00e4ssw\u00f6rd_\u20ac_\U0001d11e"
    with tempfile.TemporaryDirectory() as tmp:
        src, enc, out = (os.path.join(tmp, n) for n in ("plain", "enc", "out"))
        for size in (0, 1, 15, 16, 17, 1000):
            plain = os.urandom(size)
            with open(src, "wb") as f:
                f.write(plain)
            subprocess.run([cli, "enc", src, enc, password], check=True)
            with open(enc, "rb") as f:
                got = decrypt(f.read(), password)
            assert got == plain, f"library-written file of {size} bytes decrypts wrongly"

            with open(enc, "wb") as f:
                f.write(encrypt(plain, password))
            subprocess.run([cli, "dec", enc, out, password], check=True)
            with open(out, "rb") as f:
                assert f.read() == plain, f"script-written file of {size} bytes decrypts wrongly"

        wrong = subprocess.run([cli, "dec", enc, out, password + "x"], capture_output=True)
        assert wrong.returncode == 1 and b"wrong password" in wrong.stderr, wrong
    print("AES Crypt interop: both directions agree")


if __name__ == "__main__":
    main()
