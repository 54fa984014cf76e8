"""Decodes frames with canmatrix, the independent decoder the physical layer is checked against.

usage: physical_canmatrix.py DATABASE.dbc FRAMES
FRAMES holds one frame a line: "<identifier as the DBC writes it, hex> <payload hex>".
Prints one line per frame: the decoded signals as "index=value" separated by tabs, the index
being the signal's place in its message's lines (canmatrix may rename a signal after an
attribute), "nan" for a float that is not a number; or "!error <text>" when canmatrix cannot
decode the frame.
"""
import contextlib
import io
import math
import re
import sys

import canmatrix
import canmatrix.formats


def main():
    # canmatrix reports lines it cannot read on stdout, which carries the answer here. A message
    # with such a line is read only in part: its frames are not compared.
    said = io.StringIO()
    with contextlib.redirect_stdout(said):
        db = canmatrix.formats.loadp_flat(sys.argv[1])
    sys.stderr.write(said.getvalue())
    with open(sys.argv[1], encoding="latin-1") as f:
        source = f.read().splitlines()
    partial = set()
    for number in re.findall(r"error with line no: (\d+)", said.getvalue()):
        for line in reversed(source[: int(number)]):
            if line.startswith("BO_ "):
                partial.add(int(line.split()[1]))
                break
    out = []
    with open(sys.argv[2]) as frames:
        for line in frames:
            ident, payload = (line.split() + [""])[:2]  # a message may have no bytes
            if int(ident, 16) in partial:
                out.append("!error message read in part")
                continue
            try:
                frame = db.frame_by_id(canmatrix.ArbitrationId.from_compound_integer(int(ident, 16)))
            except Exception as e:
                out.append("!error " + type(e).__name__)
                continue
            if frame is None:
                out.append("!error no frame")
                continue
            try:
                decoded = frame.decode(bytes.fromhex(payload))
            except Exception as e:  # a frame canmatrix cannot decode is reported, not fatal
                out.append("!error " + type(e).__name__)
                continue
            # Fields wider than 64 bits are byte arrays, not numbers: the physical layer leaves
            # them out, and so does the comparison.
            numbers = [signal for signal in frame.signals if 0 < signal.size <= 64]
            index = {id(signal): i for i, signal in enumerate(numbers)}
            fields = []
            for value in decoded.values():
                if id(value.signal) not in index:
                    continue
                v = float(value.phys_value)
                fields.append(f"{index[id(value.signal)]}={'nan' if math.isnan(v) else repr(v)}")
            out.append("\t".join(fields))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
