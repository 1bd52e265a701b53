#!/usr/bin/python3
"""CHIRP (Debian's chirp package, the system Python) as the judge of FT-857 images and memory.

  chirp_judge.py clone EEPROM OUT.img         the clone image of a 64 KiB CAT memory file,
                                              saved by CHIRP's own save_mmap (with its trailer)
  chirp_judge.py same BACKUP.img CHIRP.img    BACKUP equals CHIRP's image byte for byte before
                                              the trailer; CHIRP opens it by itself as that
                                              model and reads every memory as from CHIRP.img
  chirp_judge.py edit IN.img OUT.img          CHIRP's driver edits: a tone, a name, a deleted
                                              channel, a new channel; prints what it did
  chirp_judge.py restored BEFORE AFTER EDITED.img
                                              the CAT memory AFTER holds EDITED's channel memory
                                              (0x050F-0x1C3C) and every other byte of BEFORE;
                                              CHIRP reads AFTER's memories as EDITED's
  chirp_judge.py memories FILE.img            CHIRP's reading of every memory, one per line
  chirp_judge.py csv EEPROM LIST.csv          CHIRP's CSV reader reads LIST as CHIRP's driver
                                              reads the channels of the CAT memory EEPROM, on
                                              frequency, duplex, offset, mode, tone mode and the
                                              tones and codes that mode uses, skip and step
  chirp_judge.py export EEPROM OUT.csv        CHIRP's CSV export of the channels of EEPROM
  chirp_judge.py sent BEFORE AFTER N:HOW...   the CAT memory AFTER is BEFORE after a send that
                                              changed exactly the channels named (every other
                                              byte as it was); prints CHIRP's reading of each
                                              named channel and judges it by CHIRP's fields.
                                              HOW is a comma list: "new" (a slot not filled
                                              before: now in use and filled, the record zeroed
                                              before the row's fields were written),
                                              "split=HZ" (sent as a split to HZ), "changed"
                                              (otherwise); every channel in use it wrote is
                                              filled and has both tone flags clear
"""
import builtins
import logging
import os
import sys

logging.disable(logging.CRITICAL)
sys.path.insert(0, "/usr/lib/python3/dist-packages")

from chirp import chirp_common, directory, memmap  # noqa: E402
from chirp.drivers import ft857  # noqa: E402,F401  (registers the FT-857 classes)
from chirp.drivers import generic_csv  # noqa: E402

CHANNEL_FIRST, CHANNEL_LAST = 0x050F, 0x1C3C
SHIFT = 0x66
LENGTHS = {"FT-857/897": 7341, "FT-857/897 (US)": 7481}


def open_chirp_csv():
    """Debian's CHIRP opens CSV files with mode "rU", which Python 3.11 refuses: give it "r"."""
    real_open = builtins.open

    def chirp_open(file, mode="r", *args, **kwargs):
        return real_open(file, mode.replace("U", ""), *args, **kwargs)

    builtins.open = chirp_open


def radio_class(us):
    return ft857.FT857USRadio if us else ft857.FT857Radio


def clone_bytes(eeprom, us):
    """The clone image of a CAT memory file: the jumper word at 0x0004, then 0x0068 on."""
    length = LENGTHS["FT-857/897 (US)" if us else "FT-857/897"]
    return eeprom[4:6] + eeprom[0x68:0x68 + length - 2]


def from_bytes(data, us):
    radio = radio_class(us)(None)
    radio._mmap = memmap.MemoryMapBytes(bytes(data))
    radio.process_mmap()
    return radio


def image_bytes(path):
    data = open(path, "rb").read()
    return chirp_common.FileBackedRadio._strip_metadata(data)[0]


def numbers(radio):
    features = radio.get_features()
    low, high = features.memory_bounds
    # The special memories by number: the US class takes no names for the ones it inherits.
    return list(range(low, high + 1)) + sorted(radio.SPECIAL_MEMORIES.values())


def described(mem):
    if mem.empty:
        return "empty"
    fields = ("freq", "duplex", "offset", "mode", "name", "tmode", "rtone", "ctone", "dtcs",
              "rx_dtcs", "dtcs_polarity", "cross_mode", "skip", "tuning_step")
    return " ".join("%s=%r" % (f, getattr(mem, f)) for f in fields)


def memories(radio):
    return {n: described(radio.get_memory(n)) for n in numbers(radio)}


def fail(text):
    print("chirp_judge: " + text, file=sys.stderr)
    sys.exit(1)


def clone(eeprom_path, out):
    eeprom = open(eeprom_path, "rb").read()
    us = bytes(eeprom[4:6]) == b"\x1f\x06"
    from_bytes(clone_bytes(eeprom, us), us).save_mmap(out)


def same(backup, reference):
    data, ref = open(backup, "rb").read(), image_bytes(reference)
    if data[:len(ref)] != ref:
        at = next(i for i in range(min(len(data), len(ref))) if data[i] != ref[i]) \
            if len(data) >= len(ref) else len(data)
        fail("%s differs from %s at offset %d (EEPROM %#06x)" %
             (backup, reference, at, at + 4 if at < 2 else at + SHIFT))
    radio = directory.get_radio_by_image(backup)
    want = directory.get_radio_by_image(reference)
    if radio.MODEL != want.MODEL or radio.VENDOR != want.VENDOR:
        fail("CHIRP opens %s as %s %s, not %s %s" %
             (backup, radio.VENDOR, radio.MODEL, want.VENDOR, want.MODEL))
    got, expected = memories(radio), memories(want)
    bad = [n for n in expected if got[n] != expected[n]]
    if bad:
        fail("memory %s: %s, CHIRP's image: %s" % (bad[0], got[bad[0]], expected[bad[0]]))
    used = sum(1 for v in got.values() if v != "empty")
    print("%s: %s %s, %d memories as in %s" % (os.path.basename(backup), radio.VENDOR,
                                                radio.MODEL, used, os.path.basename(reference)))


def edit(source, out):
    radio = directory.get_radio_by_image(source)
    low, high = radio.get_features().memory_bounds
    mems = [radio.get_memory(n) for n in range(low, high + 1)]
    used = [m for m in mems if not m.empty and m.number != 1]
    fm = [m for m in used if m.mode == "FM"]
    empty = [m for m in mems if m.empty]
    if not fm or len(used) < 3 or not empty:
        fail("%s has too few channels in use, or no empty one, to edit" % source)
    toned = fm[0]
    named, deleted = [m for m in used if m is not toned][0], used[-1]
    toned.tmode, toned.rtone = "Tone", 123.0
    radio.set_memory(toned)
    named.name = "KANALKT"
    radio.set_memory(named)
    deleted.empty = True
    radio.set_memory(deleted)
    new = chirp_common.Memory()
    new.number = empty[0].number
    new.freq, new.mode, new.name = 145525000, "FM", "NEU"
    new.tmode, new.rtone = "TSQL", 88.5
    new.ctone = 88.5
    radio.set_memory(new)
    radio.save_mmap(out)
    print("tone:%d name:%d deleted:%d new:%d" %
          (toned.number, named.number, deleted.number, new.number))


def restored(before_path, after_path, edited_path):
    before, after = open(before_path, "rb").read(), open(after_path, "rb").read()
    edited = image_bytes(edited_path)
    us = len(edited) == LENGTHS["FT-857/897 (US)"]
    bad = []
    for a in range(len(before)):
        if CHANNEL_FIRST <= a <= CHANNEL_LAST:
            want = edited[a - SHIFT]
            # The bits of the last map bytes past channel 210 name no channel: the radio's stay.
            if a in (CHANNEL_FIRST + 26, CHANNEL_FIRST + 27 + 26):
                want = (want & 0x03) | (before[a] & 0xFC)
        else:
            want = before[a]
        if after[a] != want:
            bad.append((a, before[a], after[a], want))
    for a, was, got, want in bad[:10]:
        print("address %#06x: was %#04x, now %#04x, the image says %#04x" % (a, was, got, want),
              file=sys.stderr)
    if bad:
        fail("%d bytes differ from what the restore should leave" % len(bad))
    got = memories(from_bytes(clone_bytes(after, us), us))
    expected = memories(directory.get_radio_by_image(edited_path))
    wrong = [n for n in expected if got[n] != expected[n]]
    if wrong:
        fail("memory %s: %s, the image: %s" % (wrong[0], got[wrong[0]], expected[wrong[0]]))
    print("restored: the channel memory as %s says, every other byte as it was" %
          os.path.basename(edited_path))


# The tones and codes each tone mode uses, by CHIRP's names.
USED_TONES = {"": (), "Tone": ("rtone",), "TSQL": ("ctone",), "DTCS": ("dtcs", "rx_dtcs")}
CROSS_TONES = {"Tone": "rtone", "DTCS": "dtcs"}
CROSS_HEARD = {"Tone": "ctone", "DTCS": "rx_dtcs"}


def compared(mem):
    if mem.empty:
        return "empty"
    fields = ["freq", "duplex", "offset", "mode", "tmode", "skip", "tuning_step"]
    if mem.tmode == "Cross":
        sent, heard = mem.cross_mode.split("->")
        fields += ["cross_mode"] + ([CROSS_TONES[sent]] if sent else []) + \
            ([CROSS_HEARD[heard]] if heard else [])
    else:
        fields += list(USED_TONES[mem.tmode])
    return " ".join("%s=%r" % (f, getattr(mem, f)) for f in fields)


def csv(eeprom_path, list_path):
    open_chirp_csv()
    eeprom = open(eeprom_path, "rb").read()
    us = bytes(eeprom[4:6]) == b"\x1f\x06"
    radio = from_bytes(clone_bytes(eeprom, us), us)
    listed = generic_csv.CSVRadio(list_path)
    # This CHIRP's CSV reader has no CrossMode and RxDtcsCode columns: those two are read here.
    import csv as csvmodule
    with builtins.open(list_path, newline="") as f:
        extra = {int(row["Location"]): row for row in csvmodule.DictReader(f)}
    bad = []
    count = 0
    low, high = radio.get_features().memory_bounds
    for n in range(1, 211):
        # CHIRP numbers the P channels among its special memories; they are empty in the images.
        want = compared(radio.get_memory(n)) if low <= n <= high else "empty"
        try:
            mem = listed.get_memory(n)
            if not mem.empty and n in extra:
                mem.cross_mode = extra[n]["CrossMode"]
                mem.rx_dtcs = int(extra[n]["RxDtcsCode"])
            got = compared(mem)
        except Exception:  # noqa: BLE001  (CHIRP's CSV radio has no such memory)
            got = "empty"
        count += want != "empty"
        if got != want:
            bad.append((n, got, want))
    for n, got, want in bad[:10]:
        print("memory %d: the list %s, the image %s" % (n, got, want), file=sys.stderr)
    if bad:
        fail("%d memories differ" % len(bad))
    print("%s: %d memories as CHIRP reads %s" % (os.path.basename(list_path), count,
                                               os.path.basename(eeprom_path)))


def export(eeprom_path, out):
    eeprom = open(eeprom_path, "rb").read()
    us = bytes(eeprom[4:6]) == b"\x1f\x06"
    radio = from_bytes(clone_bytes(eeprom, us), us)
    listed = generic_csv.CSVRadio(None)
    listed.erase_memory(0)  # the example channel a new CSV radio starts with
    low, high = radio.get_features().memory_bounds
    for n in range(low, high + 1):
        mem = radio.get_memory(n)
        if not mem.empty:
            listed.set_memory(mem)
    listed.save(out)


def map_bit(memobj, name, n):
    return (getattr(memobj, name)[(n - 1) // 8] >> ((n - 1) % 8)) & 1


def sent(before_path, after_path, *changes):
    before, after = open(before_path, "rb").read(), open(after_path, "rb").read()
    us = bytes(before[4:6]) == b"\x1f\x06"
    was, now = (from_bytes(clone_bytes(m, us), us) for m in (before, after))
    channels = {}
    for change in changes:
        n, how = change.split(":")
        channels[int(n)] = dict(h.split("=") if "=" in h else (h, "") for h in how.split(","))
    bad = []
    # Nothing outside channel memory changes.
    outside = [a for a in range(len(before)) if before[a] != after[a] and
               not CHANNEL_FIRST <= a <= CHANNEL_LAST]
    if outside:
        bad.append("%d bytes outside channel memory changed, first at %#06x" %
                   (len(outside), outside[0]))
    for n in range(1, 211):
        at = CHANNEL_FIRST + 54 + 28 * (n - 1)
        bits = [(m[CHANNEL_FIRST + (n - 1) // 8 + k] >> ((n - 1) % 8)) & 1
                for m in (before, after) for k in (0, 27)]
        changed = before[at:at + 28] != after[at:at + 28] or bits[:2] != bits[2:]
        if n not in channels:
            if changed:
                bad.append("channel %d changed: %s for %s" %
                           (n, after[at:at + 28].hex(), before[at:at + 28].hex()))
            continue
        how = channels[n]
        if not changed:
            bad.append("channel %d did not change" % n)
        if n > 200:
            continue  # CHIRP reads the P channels otherwise
        mem, _mem = now.get_memory(n), now._memobj.memory[n - 1]
        print("%d: %s" % (n, described(mem)))
        if mem.empty:
            if "new" in how or "split" in how:
                bad.append("channel %d is empty" % n)
            continue
        if not map_bit(now._memobj, "filled", n):
            bad.append("channel %d is in use but not marked filled" % n)
        if _mem.unknown_toneflag or _mem.unknown_rxtoneflag:
            bad.append("channel %d: a tone flag is set" % n)
        if "new" in how:
            if map_bit(was._memobj, "filled", n):
                bad.append("channel %d was filled before" % n)
            # What no row writes stays as zeroing left it.
            left = {f: int(getattr(_mem, f)) for f in
                    ("unknown5", "unknown6", "unknown7", "unknown8", "tone", "rxtone", "dcs",
                     "rxdcs", "rit", "ipo", "att", "is_cwdig_narrow", "unknown2", "tmode",
                     "is_split_tone", "unknown3", "unknown4")}
            if any(left.values()):
                bad.append("channel %d not zeroed: %s" % (n, left))
        if "split" in how:
            # The radio sets is_duplex for + and - only (CHIRP's FT-857 driver says so).
            if mem.duplex != "split" or mem.offset != int(how["split"]) or _mem.is_duplex:
                bad.append("channel %d: duplex %r offset %d is_duplex %d, not a split to %s" %
                           (n, mem.duplex, mem.offset, _mem.is_duplex, how["split"]))
    for text in bad[:10]:
        print(text, file=sys.stderr)
    if bad:
        fail("%d faults in what the send left" % len(bad))


def main(argv):
    commands = {"clone": (clone, 2), "same": (same, 2), "edit": (edit, 2),
                "restored": (restored, 3), "csv": (csv, 2), "export": (export, 2),
                "memories": (lambda p: [print(n, d) for n, d in
                                        memories(directory.get_radio_by_image(p)).items()], 1)}
    if len(argv) >= 4 and argv[1] == "sent":
        sent(*argv[2:])
        return 0
    if len(argv) < 2 or argv[1] not in commands or len(argv) - 2 != commands[argv[1]][1]:
        print(__doc__, file=sys.stderr)
        return 2
    commands[argv[1]][0](*argv[2:])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
