#!/usr/bin/python3
"""Compares the messages and signals of two database files (JSON of `brenox-tool db show`).

compare.py SOURCE.json CONVERTED.json: identifiers, lengths, fields and value tables must be
equal; message names may carry the "FRAME_" prefix of the ARXML export. The DBC pseudo
message for unplaced signals (VECTOR__INDEPENDENT_SIG_MSG) has no frame in an ARXML.
"""
import json
import sys


def messages(path):
    db = json.load(open(path))
    out = {}
    for header, ident, dlc, fields in zip(db["Header_Map"], db["obj_id"], db["obj_dlc"],
                                          db["Data_Map"]):
        name = header.split("Message  ", 1)[1].rsplit(":", 1)[0]
        if name.startswith("FRAME_"):
            name = name[len("FRAME_"):]
        if name == "VECTOR__INDEPENDENT_SIG_MSG":
            continue
        out[ident] = (name, dlc, fields)
    return out, db["Signals_Values_Map"]


a, a_tables = messages(sys.argv[1])
b, b_tables = messages(sys.argv[2])
faults = []
for ident in sorted(set(a) | set(b)):
    if a.get(ident) != b.get(ident):
        faults.append("0x%X: %s != %s" % (ident, a.get(ident), b.get(ident)))
if a_tables != b_tables:
    keys = sorted(k for k in set(a_tables) | set(b_tables) if a_tables.get(k) != b_tables.get(k))
    faults.append("value tables differ: %s" % keys[:20])
for f in faults[:10]:
    print(f)
sys.exit(1 if faults else 0)
