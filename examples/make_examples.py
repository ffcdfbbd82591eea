#!/usr/bin/env python3
"""Writes the example MIDI files beside this script.

    python3 examples/make_examples.py

Standard library only; the output is byte for byte the same on every run, so
the committed .mid files can be checked against it.
"""

import math
import os
import struct

PPQ = 480  # ticks per quarter note in every file

NOTE_OFF, NOTE_ON, CONTROL, BEND = 0x80, 0x90, 0xB0, 0xE0
CC_DATA_ENTRY, CC_VOLUME, CC_EXPRESSION = 6, 7, 11
CC_RPN_LSB, CC_RPN_MSB = 100, 101


def vlq(value):
    """A variable-length quantity as the file format writes delta times."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


class Track:
    """Events at absolute ticks; sorted and delta-encoded when written."""

    def __init__(self, name):
        self.events = []  # (tick, order, bytes)
        self.meta(0, 0x03, name.encode("ascii"))

    def add(self, tick, data):
        self.events.append((int(round(tick)), len(self.events), bytes(data)))

    def meta(self, tick, kind, data):
        self.add(tick, bytes([0xFF, kind]) + vlq(len(data)) + data)

    def tempo(self, tick, bpm):
        self.meta(tick, 0x51, struct.pack(">I", int(round(60_000_000 / bpm)))[1:])

    def note(self, tick, length, note, velocity, channel=0):
        self.add(tick, [NOTE_ON | channel, note, velocity])
        # Note off as a note on with velocity 0, so running status carries it.
        self.add(tick + length, [NOTE_ON | channel, note, 0])

    def cc(self, tick, number, value, channel=0):
        self.add(tick, [CONTROL | channel, number, max(0, min(127, int(round(value))))])

    def bend(self, tick, amount, channel=0):
        """amount from -1 (full down) to +1 (full up)."""
        value = max(0, min(16383, int(round(8192 + amount * 8192))))
        self.add(tick, [BEND | channel, value & 0x7F, value >> 7])

    def encode(self):
        body = bytearray()
        last = 0
        running = None
        end = 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            body += vlq(tick - last)
            last = tick
            end = max(end, tick)
            status = data[0]
            if status < 0xF0 and status == running:
                body += data[1:]
            else:
                body += data
                running = status if status < 0xF0 else None
        body += vlq(PPQ // 2) + bytes([0xFF, 0x2F, 0x00])  # half a beat of air after the last event
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def smf(fmt, tracks):
    header = b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), PPQ)
    return header + b"".join(t.encode() for t in tracks)


def beats(b):
    return b * PPQ


def set_bend_range(track, tick, semitones, channel=0):
    """RPN 0 (pitch-bend sensitivity), then the null RPN so stray data entry does nothing."""
    track.cc(tick, CC_RPN_MSB, 0, channel)
    track.cc(tick, CC_RPN_LSB, 0, channel)
    track.cc(tick, CC_DATA_ENTRY, semitones, channel)
    track.cc(tick, CC_RPN_MSB, 127, channel)
    track.cc(tick, CC_RPN_LSB, 127, channel)


def sax_phrase():
    """A bluesy alto line: scoops into notes with pitch bend, swells with
    expression (CC11), a fall-off at the end, and a ritardando."""
    conductor = Track("Conductor")
    conductor.tempo(0, 92)
    conductor.tempo(beats(12), 84)
    conductor.tempo(beats(14), 72)
    sax = Track("Sax")
    set_bend_range(sax, 0, 2)
    sax.cc(0, CC_VOLUME, 110)
    sax.cc(0, CC_EXPRESSION, 80)
    sax.bend(0, 0.0)
    # (note, length in beats, velocity, scoop from below in semitones)
    phrase = [
        (62, 0.5, 84, 0), (65, 0.5, 90, 0), (67, 1.0, 96, 0), (69, 1.5, 104, 1.0), (None, 0.5, 0, 0),
        (72, 0.75, 110, 0), (69, 0.25, 88, 0), (67, 1.0, 96, 0), (65, 0.5, 86, 0), (67, 0.5, 92, 0),
        (62, 1.0, 100, 0.5),
        (65, 0.5, 86, 0), (67, 0.5, 92, 0), (69, 0.5, 98, 0), (72, 0.5, 104, 0), (74, 2.0, 120, 1.0),
        (72, 0.5, 100, 0), (69, 0.5, 94, 0), (67, 1.0, 90, 0), (62, 2.5, 108, 0.5),
    ]
    t = beats(0.5)
    for note, length, velocity, scoop in phrase:
        ticks = beats(length)
        if note is None:
            t += ticks
            continue
        if scoop:
            # Start flat and slide up to pitch over the first 120 ticks.
            steps = 8
            for i in range(steps + 1):
                sax.bend(t + i * 15, -scoop / 2 * (1 - i / steps))
        # Expression: a breathy start, a swell, a taper before the next note.
        sax.cc(t, CC_EXPRESSION, 72)
        steps = max(1, int(ticks // 40))
        for i in range(1, steps + 1):
            x = i / steps
            sax.cc(t + i * ticks * 0.9 / steps, CC_EXPRESSION, 72 + 44 * math.sin(math.pi * x))
        sax.note(t, ticks * 0.92, note, velocity)
        t += ticks
    # Fall-off on the last note: bend down a whole tone as the sound fades.
    fall_start = t - beats(1.0)
    for i in range(17):
        sax.bend(fall_start + i * 30, -(i / 16) ** 2)
        sax.cc(fall_start + i * 30, CC_EXPRESSION, 110 - 60 * i / 16)
    sax.bend(t + beats(0.25), 0.0)
    sax.cc(t + beats(0.25), CC_EXPRESSION, 100)
    return smf(1, [conductor, sax])


def brass_stabs():
    """Brass section: a velocity ladder of stabs from pianissimo to fortissimo,
    then held chords under accented off-beat stabs on a second channel."""
    conductor = Track("Conductor")
    conductor.tempo(0, 116)
    chords = Track("Chords")
    stabs = Track("Stabs")
    for track, channel in ((chords, 0), (stabs, 1)):
        track.cc(0, CC_VOLUME, 112, channel)
        track.cc(0, CC_EXPRESSION, 127, channel)
    # Eight stabs of one chord, one per beat, velocity 16 up to 127.
    bb = [58, 62, 65, 70]
    for i, velocity in enumerate([16, 32, 48, 64, 80, 96, 112, 127]):
        for n in bb:
            stabs.note(beats(i), beats(0.3), n, velocity, 1)
    # Held chords, softly, with off-beat stabs on top.
    progression = [
        ([51, 55, 58, 62], [67, 70, 74, 79]),  # Eb maj7 under G minor stabs
        ([53, 57, 60, 63], [65, 69, 72, 75]),  # F7
        ([50, 53, 57, 60], [62, 65, 69, 72]),  # D minor 7
        ([55, 59, 62, 65], [67, 71, 74, 77]),  # G7
    ]
    start = beats(9)
    for bar, (held, hits) in enumerate(progression):
        bar_start = start + beats(4 * bar)
        for n in held:
            chords.note(bar_start, beats(3.6), n, 58 + 10 * bar, 0)
        for k, (offset, velocity) in enumerate([(0.5, 118), (1.5, 96), (2.5, 127), (3.0, 104)]):
            for n in hits:
                stabs.note(bar_start + beats(offset), beats(0.22 if k < 3 else 0.6), n, velocity, 1)
    # A fortissimo final chord, held, then a short silence.
    end = start + beats(16)
    for n in [46, 58, 62, 65, 69, 70, 74, 77]:
        chords.note(end, beats(3), n, 127, 0)
    return smf(1, [conductor, chords, stabs])


def eight_voices():
    """All eight voices: a chord built up note by note until eight sound at
    once, then eight-note chords struck with room for the releases between
    them (the instrument takes no voice from a sounding note)."""
    track = Track("Eight voices")
    track.tempo(0, 100)
    track.cc(0, CC_VOLUME, 100)
    build = [41, 48, 53, 57, 60, 64, 67, 72]  # F major spread over four octaves
    for i, n in enumerate(build):
        track.note(beats(i * 0.5), beats(6 - i * 0.5), n, 70 + 6 * i)
    chords = [
        [38, 45, 50, 53, 57, 60, 65, 69],  # D minor 9
        [36, 43, 48, 52, 55, 59, 62, 67],  # C major 9
        [34, 41, 46, 50, 53, 57, 60, 65],  # Bb major 9
        [41, 48, 53, 57, 60, 64, 67, 72],  # F major 9
    ]
    t = beats(6.5)
    for i, chord in enumerate(chords):
        length = beats(1.6) if i < 3 else beats(4)
        for n in chord:
            track.note(t, length, n, 88 + 10 * (i % 2))
        t += length + beats(0.4)
    return smf(0, [track])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, data in (("sax_phrase.mid", sax_phrase()), ("brass_stabs.mid", brass_stabs()),
                       ("eight_voices.mid", eight_voices())):
        path = os.path.join(here, name)
        with open(path, "wb") as f:
            f.write(data)
        print(path)


if __name__ == "__main__":
    main()
