"""Reads a DBC with canmatrix and checks the features the demo database must show.

usage: demo_dbc_check.py demo_can.dbc
"""
import sys

import canmatrix.formats


def main():
    db = canmatrix.formats.loadp_flat(sys.argv[1])
    frames = db.frames
    assert 15 <= len(frames) <= 30, f"{len(frames)} messages"
    assert len({f.transmitters[0] for f in frames if f.transmitters}) >= 2, "fewer than two senders"
    assert any(f.arbitration_id.extended for f in frames), "no extended identifier"
    assert any(f.is_complex_multiplexed or f.is_multiplexed for f in frames), "no multiplexed message"
    fd = [f for f in frames if f.is_fd]
    assert fd and fd[0].size == 64, "no 64-byte CAN FD message"
    assert any(s.values for f in frames for s in f.signals), "no value table"
    assert any("GenMsgCycleTime" in f.attributes for f in frames), "no cycle time"
    assert any("GenSigStartValue" in s.attributes for f in frames for s in f.signals), "no start value"
    for f in frames:
        for s in f.signals:
            assert s.size > 0, f"{f.name}.{s.name} has no size"
    print(f"demo DBC: {len(frames)} messages read by canmatrix")


if __name__ == "__main__":
    main()
