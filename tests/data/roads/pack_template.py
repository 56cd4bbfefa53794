"""Packs a template's markup and settings (two XML files) into a template file as an older
installation exported it: a 761-byte little-endian header, then both texts, each the base64 of its
GBK bytes with "_" for "/", as UTF-16. Usage: pack_template.py markup.xml settings.xml out.Qelv
title category"""
import base64
import hashlib
import struct
import sys


def stored_text(path):
    with open(path, encoding='utf-8') as source:
        text = source.read()
    return base64.b64encode(text.encode('gbk')).decode('ascii').replace('/', '_').encode('utf-16-le')


def short_text(header, offset, text, limit):
    data = text.encode('gbk')[:limit]
    header[offset] = len(data)
    header[offset + 1:offset + 1 + len(data)] = data


markup, settings, out, title, category = sys.argv[1:6]
text1, text2 = stored_text(markup), stored_text(settings)
header = bytearray(761)
struct.pack_into('<IIIIIi', header, 0, 1, 0, 761, len(text1), len(text2), 29)
short_text(header, 24, title, 128)
short_text(header, 153, category, 128)
header[454] = 1
short_text(header, 455, hashlib.md5(text1 + text2).hexdigest(), 32)
short_text(header, 488, 'QelvLetterExport', 16)
header[505] = 5
with open(out, 'wb') as target:
    target.write(bytes(header) + text1 + text2)
