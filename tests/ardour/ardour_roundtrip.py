#!/usr/bin/env python3
"""Corvane in a real DAW: Ardour 7 headless, its round trip against corvane-render.

    ardour_roundtrip.py --kind vst|lv2 --plugin PATH --tool CORVANE_RENDER
                        --midi FILE.mid --work FOLDER

In a scratch folder, with Ardour's configuration and caches kept there too:
a new session (Dummy backend) with a MIDI track playing the plug-in at
program 12, the MIDI file placed on the track, Window, Modulation, HPF and
LPF set through the host, an export, a save, the session closed and loaded
again and exported again. Passes when the first export equals
corvane-render's render of the same file and settings sample for sample,
and the second export equals the first.

ardour7-lua has no binding for Ardour's import dialog, so the file goes into
the session as Ardour keeps an imported one: as the MIDI source of a region
on the track, which Ardour then reads with its own MIDI file reader. Its tempo
events are set to 120 bpm, the session's tempo, for both renders. Ardour
places a region's events on the sample at or before their time, so the
reference render does too (--floor-event-times).

ardour7-lua itself crashes now and then whatever the plug-in: a step that
dies of a signal is run again, up to three times in all; a step that fails
otherwise, or a wrong result, fails at once. Exits 77 (skipped) when Ardour
is not installed. Python's standard library only.
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
LUA = "ardour7-lua"
SCANNER = Path("/usr/lib/ardour7/ardour-vst-scanner")
PROGRAM = 12
ATTEMPTS = 3
# A step takes a few seconds; one that takes this long has hung.
STEP_SECONDS = 300
# The parameters the host edits: index, host value (0 to 1, as corvane-render
# and a VST 2.4 host give it), and the setting it names (an LV2 host's units).
EDITS = [(0, 0.3, 30.0), (1, 0.85, 85.0), (4, 0.45, 680.0), (5, 0.2, 5600.0)]
ARDOUR_TICKS_PER_QUARTER = 1920
# A float WAV export of Ardour's own "BWAV 32float" format at the session's rate.
EXPORT_PRESET_ID = "6d3f1f2e-8c1a-4d7b-9a43-2c5e0b7a1f10"
EXPORT_PRESET = f"""<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="{EXPORT_PRESET_ID}" name="Corvane float WAV">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
"""
LV2_PRESET = "urn:corvane:instrument:program-%02d"
LV2_URI = "urn:corvane:instrument"


class Failure(Exception):
    pass


def read_vlq(data, at):
    value = 0
    while True:
        byte = data[at]
        at += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, at


def at_120_bpm(source, target):
    """Writes the file with every tempo event at 120 bpm; returns its
    division and the tick of its last event."""
    data = bytearray(source.read_bytes())
    if data[:4] != b"MThd":
        raise Failure(f"{source}: not a MIDI file")
    division = struct.unpack(">H", data[12:14])[0]
    at, last = 14, 0
    while at + 8 <= len(data):
        length = struct.unpack(">I", data[at + 4:at + 8])[0]
        body, end = at + 8, at + 8 + length
        if data[at:at + 4] == b"MTrk":
            tick, i, status = 0, body, 0
            while i < end:
                delta, i = read_vlq(data, i)
                tick += delta
                if data[i] == 0xFF:
                    kind, size_at = data[i + 1], i + 2
                    size, i = read_vlq(data, size_at)
                    if kind == 0x51 and size == 3:
                        data[i:i + 3] = (500000).to_bytes(3, "big")
                    i += size
                    continue
                if data[i] in (0xF0, 0xF7):
                    size, i = read_vlq(data, i + 1)
                    i += size
                    continue
                if data[i] & 0x80:
                    status = data[i]
                    i += 1
                i += 1 if (status & 0xE0) == 0xC0 else 2
                last = max(last, tick)
        at = end
    target.write_bytes(bytes(data))
    return division, last


def place_midi(session_file, midi, division, last_tick):
    """Puts the file on the Corvane track: a MIDI source, its whole-file region
    and a region of it on the track's playlist, as Ardour saves an import."""
    text = session_file.read_text()
    playlist = re.search(r'<Playlist id="\d+" name="Corvane" type="midi"[^>]*?/>', text)
    if not playlist:
        raise Failure(f"{session_file}: no empty playlist of the Corvane track")
    shutil.copy(midi, session_file.parent / "interchange" / session_file.parent.name /
                "midifiles" / midi.name)
    length = (last_tick + division) * ARDOUR_TICKS_PER_QUARTER // division
    region = ('<Region name="{name}" muted="0" opaque="1" locked="0" video-locked="0" '
              'automatic="0" whole-file="{whole}" import="0" external="0" sync-marked="0" '
              'left-of-split="0" right-of-split="0" hidden="0" position-locked="0" '
              'valid-transients="0" start="b0" length="b{length}@b0" position="b0" '
              'sync-position="b0" ancestral-start="b0" ancestral-length="b0@b0" stretch="1" '
              'shift="1" layering-index="0" tags="" reg-group="-1" type="midi" id="{id}" '
              'source-0="90001" master-source-0="90001"/>')
    name = midi.stem
    text = text.replace("<Sources/>", f'<Sources>\n    <Source name="{midi.name}" type="midi" '
                        f'flags="" id="90001" captured-for="" origin=""/>\n  </Sources>')
    text = text.replace("<Regions/>", "<Regions>\n    " +
                        region.format(name=name, whole=1, length=length, id=90002) +
                        "\n  </Regions>")
    text = text.replace(playlist.group(0), playlist.group(0)[:-2] + ">\n      " +
                        region.format(name=name, whole=0, length=length, id=90003) +
                        "\n    </Playlist>")
    if '<Tempo npm="120" enpm="120"' not in text:
        raise Failure(f"{session_file}: the new session's tempo is not 120 bpm")
    session_file.write_text(text)


def compare(tool, expected, actual, what):
    """corvane-render's comparison of two renders, sample for sample."""
    result = subprocess.run([tool, "--compare", str(expected), str(actual), "--tolerance", "0"],
                            capture_output=True, text=True)
    print(f"{what}: {result.stdout.strip()}")
    if result.returncode != 0:
        raise Failure(f"{what}: the renders differ")


def frame_count(tool, wav):
    stats = subprocess.run([tool, "--stats", str(wav)], capture_output=True, text=True,
                           check=True).stdout
    found = re.search(r"^frames: (\d+)", stats, re.M)
    if not found:
        raise Failure(f"{wav}: corvane-render reads no frame count")
    return int(found.group(1))


class Ardour:
    """ardour7-lua in the scratch folder's own environment."""

    def __init__(self, work, environment):
        self.work = work
        self.environment = environment
        self.crashes = 0

    def step(self, *arguments, restore=None):
        """Runs one step of session_step.lua, again after a crash or a hang,
        with the session folder (arguments[1]) as it was before: restored from
        `restore`, or removed for a step that makes it."""
        target = Path(arguments[1])
        for attempt in range(1, ATTEMPTS + 1):
            started = time.monotonic()
            try:
                result = subprocess.run([LUA, str(HERE / "session_step.lua"), *arguments],
                                        env=self.environment, cwd=self.work,
                                        capture_output=True, text=True, errors="replace",
                                        timeout=STEP_SECONDS)
                code, output = result.returncode, result.stdout + result.stderr
            except subprocess.TimeoutExpired:
                code, output = None, f"no end after {STEP_SECONDS} s"
            if code == 0 and "step done" in output:
                print(f"ardour7-lua {arguments[0]}: {time.monotonic() - started:.1f} s")
                return
            # A signal is a crash (negative, or 128 + the signal through a shell).
            if code is not None and 0 <= code <= 128:
                raise Failure(f"ardour7-lua {arguments[0]} failed (exit {code}):\n" +
                              output[-4000:])
            self.crashes += 1
            print(f"ardour7-lua {arguments[0]} crashed (attempt {attempt}: "
                  f"{'exit ' + str(code) if code is not None else output})")
            shutil.rmtree(target, ignore_errors=True)
            if restore is not None:
                shutil.copytree(restore, target)
        raise Failure(f"ardour7-lua {arguments[0]} crashed {ATTEMPTS} times")


def unique_id(tool, plugin):
    out = subprocess.run([tool, "--plugin", str(plugin), "--info"], capture_output=True,
                         text=True, check=True).stdout
    found = re.search(r"^unique ID: .* \(0x([0-9A-F]{8})\)$", out, re.M)
    if not found:
        raise Failure(f"{plugin}: corvane-render shows no unique ID")
    return int(found.group(1), 16)


def set_up(args, work):
    """The scratch folder's environment, the plug-in where Ardour will find it
    alone, and what Ardour calls the plug-in and its program 12."""
    environment = dict(os.environ)
    for name in ("config", "cache"):
        (work / name).mkdir(parents=True)
    environment["XDG_CONFIG_HOME"] = str(work / "config")
    environment["XDG_CACHE_HOME"] = str(work / "cache")
    export = work / "config" / "ardour7" / "export"
    export.mkdir(parents=True)
    (export / "corvane-float.preset").write_text(EXPORT_PRESET)
    if args.kind == "vst":
        folder = work / "vst"
        folder.mkdir()
        shutil.copy(args.plugin, folder / "Corvane.so")
        # Ardour takes a cache entry written in the same second as the
        # library, to the second, for an older one and does not load the plug-in.
        past = time.time() - 60
        os.utime(folder / "Corvane.so", (past, past))
        environment["LXVST_PATH"] = str(folder)
        scan = subprocess.run([str(SCANNER), "-f", str(folder / "Corvane.so")],
                              env=dict(environment, LD_LIBRARY_PATH="/usr/lib/ardour7"),
                              capture_output=True, text=True)
        if scan.returncode != 0 or "Found Plugin" not in scan.stdout + scan.stderr:
            raise Failure("Ardour's scanner did not take Corvane.so:\n" + scan.stdout +
                          scan.stderr)
        number = unique_id(args.tool, args.plugin)
        return environment, "quv417(Corvane)", f"VST:{number}:{PROGRAM:04d}"
    folder = work / "lv2"
    shutil.copytree(args.plugin, folder / "Corvane.lv2")
    # The LV2 specifications from the system, the plug-in only from here.
    environment["LV2_PATH"] = f"{folder}:/usr/lib/lv2"
    return environment, LV2_URI, LV2_PRESET % PROGRAM


def run(args):
    work = Path(args.work).resolve()
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    environment, plugin, preset = set_up(args, work)
    ardour = Ardour(work, environment)

    midi = work / "music.mid"
    division, last_tick = at_120_bpm(Path(args.midi), midi)
    reference = work / "corvane-render.wav"
    render = [args.tool, "--quiet", "--plugin", str(args.plugin), "--program", str(PROGRAM),
              "--floor-event-times"]
    for index, host, _ in EDITS:
        render += ["--param", f"{index}={host}"]
    subprocess.run(render + [str(midi), str(reference)], check=True)
    frames = frame_count(args.tool, reference)

    session = work / "session"
    ardour.step("create", str(session), "roundtrip", args.kind, plugin, preset)
    place_midi(session / "roundtrip.ardour", midi, division, last_tick)
    settings = ",".join(f"{index}={host if args.kind == 'vst' else setting}"
                        for index, host, setting in EDITS)
    exports = work / "exports"
    exports.mkdir()
    before = work / "session-before-edit"
    shutil.copytree(session, before)
    ardour.step("edit", str(session), "roundtrip", settings, str(exports), "first",
                str(frames), EXPORT_PRESET_ID, restore=before)
    saved = work / "session-saved"
    shutil.copytree(session, saved)
    ardour.step("export", str(session), "roundtrip", str(exports), "reloaded", str(frames),
                EXPORT_PRESET_ID, restore=saved)
    print(f"{frames} frames compared")
    compare(args.tool, reference, exports / "first.wav", "Ardour's export against corvane-render")
    compare(args.tool, exports / "first.wav", exports / "reloaded.wav",
            "the reloaded session's export")
    print(f"ardour7-lua crashes survived: {ardour.crashes}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--kind", choices=("vst", "lv2"), required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--midi", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    args = parser.parse_args()
    if shutil.which(LUA) is None or (args.kind == "vst" and not SCANNER.exists()):
        print("SKIP: ardour7-lua or Ardour's VST scanner not found; install Debian's ardour")
        return 77
    try:
        run(args)
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        if not args.keep:
            shutil.rmtree(args.work, ignore_errors=True)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
