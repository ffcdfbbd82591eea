"""How close Corvane's named programs come to the instruments they are named after.

Run through tools/voicing, which installs what it needs when missing (Debian's
numpy, scipy, matplotlib, fluidsynth and three General MIDI SoundFonts) and
builds corvane-render first. Every named program and its General MIDI
counterpart in each font play the same notes over the instrument's real range;
the figures below are measured on both and written to docs/voicing.md, with
docs/voicing.png as the picture.

What is measured, per program:
- harmonic distance: the RMS difference in dB between the levels of harmonics
  1-20 (re the total harmonic level, floored at -50 dB) of the held sound, each
  harmonic weighted by its A-weighting and by how audible it is in either
  sound; six notes over the range at two velocities, to each font, and the
  fonts' own spread (FluidR3 and MuseScore share most samples, so the
  independent spread is each one's distance to TimGM6mb);
- keyboard scan: the held level of every note 24-96 at two velocities, and
  the deepest dip under a 9-note running median;
- brightness (spectral centroid) against pitch and velocity;
- attack (to 90 % of the held level), sustain sag (the attack's peak over the
  held level), release (to 40 dB under the held level);
- phrase loudness (ITU-R BS.1770 integrated loudness of a short phrase);
- inharmonic energy above 10 kHz at the top note, re the harmonic energy.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import pickle
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.gridspec import GridSpec  # noqa: E402
from scipy import signal  # noqa: E402

sys.dont_write_bytecode = True  # leave tools/ as it is
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_report import Progress, ReportError, read_wav, run_tool, save_png  # noqa: E402

RATE = 44100
FONT_DIR = "/usr/share/sounds/sf2"
# (short name, file, Debian package); the last is the independent one.
FONTS = [
    ("FluidR3", "FluidR3_GM.sf2", "fluid-soundfont-gm"),
    ("MuseScore", "MuseScore_General_Full.sf2", "musescore-general-soundfont-lossless"),
    ("TimGM6mb", "TimGM6mb.sf2", "timgm6mb-soundfont"),
]
INDEPENDENT = "TimGM6mb"

# Program number: General MIDI programs (0-based) it is compared with, and the
# real instrument's range (sounding MIDI notes). A synth program is compared
# with the nearer of the two GM synth brasses.
SAX_ALTO, SAX_TENOR, SAX_BARI = [65], [66], [67]
TRUMPET, MUTED, TROMBONE, TUBA, HORN, SECTION = [56], [59], [57], [58], [60], [61]
SYNTH = [62, 63]
INSTRUMENTS = {
    0: (SAX_ALTO, 49, 80), 1: (SAX_TENOR, 44, 75), 2: (SAX_BARI, 36, 68),
    3: (TRUMPET, 55, 82), 4: (TRUMPET, 55, 82), 5: (MUTED, 55, 79),
    6: (TROMBONE, 40, 72), 7: (TROMBONE, 40, 72), 8: (TUBA, 28, 58), 9: (HORN, 41, 77),
    10: (SECTION, 43, 79), 11: (SECTION, 43, 79),
    12: (SYNTH, 36, 76), 13: (SYNTH, 36, 76), 14: (SYNTH, 36, 76), 15: (SYNTH, 36, 76),
    16: (SYNTH, 36, 76), 17: (SYNTH, 36, 76),
}
GM_NAMES = {56: "Trumpet", 57: "Trombone", 58: "Tuba", 59: "Muted Trumpet", 60: "French Horn",
            61: "Brass Section", 62: "Synth Brass 1", 63: "Synth Brass 2", 65: "Alto Sax",
            66: "Tenor Sax", 67: "Baritone Sax"}
FIXED = (0, 3, 15)  # their data is given, not voiced here
ACOUSTIC = (1, 2, 4, 5, 6, 7, 9, 10, 11)  # the voiced acoustic ones, Tuba apart
TUBA_PROGRAM = 8
LOUDNESS_EXCLUDED = 15  # "Synth Brass 4" is soft by design

# The targets the figures are held against.
DISTANCE_EACH_DB, DISTANCE_MEAN_DB, DISTANCE_TUBA_DB = 12.0, 11.0, 14.0
HOLE_DB = -3.0
INHARMONIC_DB = -50.0
LOUDNESS_SPREAD_LU = 4.0

NOTES_PER_RANGE = 6
DISTANCE_VELOCITIES = (64, 127)
CENTROID_VELOCITIES = (32, 64, 96, 127)
SCAN_NOTES = range(24, 97)
SCAN_VELOCITIES = (64, 127)
HARMONICS = 20
FLOOR_DB = -50.0
RUNNING_MEDIAN = 9

# Note timing (seconds): a range note is held HOLD and measured over HELD; a
# scan note is held SCAN_HOLD and measured over SCAN_HELD.
SLOT, HOLD, HELD = 2.5, 1.6, (0.9, 1.55)
SCAN_SLOT, SCAN_HOLD, SCAN_HELD = 1.5, 1.2, (0.8, 1.15)
PHRASE_START = 1.0
ENVELOPE_WINDOW = 0.01  # the level over time is taken in windows this long
RELEASE_DROP_DB = 40.0
INHARMONIC_FROM_HZ = 10000.0
FFT_SIZE = 32768


# --- what is played -----------------------------------------------------------

def range_notes(low, high):
    return [int(round(n)) for n in np.linspace(low, high, NOTES_PER_RANGE)]


def range_slots(low, high):
    """(note, velocity) of every range note at every velocity, in playing order."""
    return [(n, v) for n in range_notes(low, high) for v in CENTROID_VELOCITIES]


def scan_slots():
    return [(n, v) for v in SCAN_VELOCITIES for n in SCAN_NOTES]


# A short phrase in the middle of the range: (semitones from the middle, beats,
# velocity); a beat is half a second. Steps, a leap, a long note, a rest.
PHRASE = [(0, 1, 90), (2, 0.5, 84), (4, 0.5, 96), (5, 1, 100), (7, 2, 110), (None, 0.5, 0),
          (5, 0.5, 92), (4, 0.5, 88), (2, 1, 96), (-3, 0.5, 86), (-5, 1.5, 104), (0, 2, 100)]


def phrase_notes(low, high):
    middle = (low + high) // 2
    notes, t = [], PHRASE_START
    for step, beats, velocity in PHRASE:
        seconds = beats * 0.5
        if step is not None:
            notes.append((t, seconds * 0.95, middle + step, velocity))
        t += seconds
    return notes


def slot_notes(slots, slot, hold, start=0.0):
    """(start, length, note, velocity) of slots played one after another."""
    return [(start + i * slot, hold, n, v) for i, (n, v) in enumerate(slots)]


def midi_file(path, midi, gm_program, notes):
    """The notes, (start s, length s, note, velocity), at 120 beats a minute (a
    beat is 0.5 s), after a program change for the SoundFont player. A tick
    after the start, so that the program change comes first."""
    track = midi.Track("voicing")
    if gm_program is not None:
        track.add(0, [0xC0, gm_program])
    for start, length, note, velocity in notes:
        track.note(midi.beats(2 * start) + 1, midi.beats(2 * length), note, velocity)
    with open(path, "wb") as f:
        f.write(midi.smf(0, [track]))


def corvane_notes(low, high):
    """The range notes, then the keyboard scan, then the phrase."""
    notes = slot_notes(range_slots(low, high), SLOT, HOLD)
    base = len(range_slots(low, high)) * SLOT
    notes += slot_notes(scan_slots(), SCAN_SLOT, SCAN_HOLD, base)
    base += len(scan_slots()) * SCAN_SLOT
    return notes + [(base + t, length, n, v) for t, length, n, v in phrase_notes(low, high)]


def phrase_span(low, high):
    notes = phrase_notes(low, high)
    return notes[-1][0] + notes[-1][1] + 1.0


# --- rendering ----------------------------------------------------------------

def render_corvane(tool, plugin, bank, number, midi_path, wav_path):
    args = ["--quiet", "--plugin", plugin]
    if bank:
        args += ["--load-bank", bank]
    run_tool(tool, args + ["--program", str(number), "--tail", "2", midi_path, wav_path],
             f"program {number}")
    return read_wav(wav_path)[0]


def render_font(font_path, midi_path, wav_path):
    import subprocess
    command = ["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.5", "-r", str(RATE),
               "-O", "float", "-T", "wav", "-F", wav_path, font_path, midi_path]
    try:
        result = subprocess.run(command, capture_output=True, text=True)
    except OSError as e:
        raise ReportError(f"fluidsynth: cannot run: {e.strerror}") from e
    if result.returncode != 0 or not os.path.exists(wav_path):
        raise ReportError(f"{font_path}: fluidsynth failed (exit {result.returncode}): "
                          f"{result.stderr.strip()}")
    return read_wav(wav_path)[0]


def cut(audio, start, length):
    a, b = int(start * RATE), int((start + length) * RATE)
    piece = audio[a:b]
    return np.pad(piece, (0, max(0, b - a - len(piece))))


# --- measurements -------------------------------------------------------------

def frequency(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def power_spectrum(x):
    """Mean power of overlapping Blackman-Harris windows (zero padded when short),
    scaled so that a sine of amplitude a shows a peak of about a^2/4 per bin sum."""
    n = FFT_SIZE
    window = signal.windows.blackmanharris(n)
    if len(x) < n:
        x = np.pad(x, (0, n - len(x)))
    starts = range(0, len(x) - n + 1, n // 4)
    power = np.mean([np.abs(np.fft.rfft(x[i:i + n] * window)) ** 2 for i in starts], axis=0)
    return np.fft.rfftfreq(n, 1 / RATE), power / np.sum(window) ** 2


def a_weighting_db(f):
    f2 = np.square(f)
    ra = (12194.0 ** 2 * f2 ** 2) / ((f2 + 20.6 ** 2) * np.sqrt((f2 + 107.7 ** 2) * (f2 + 737.9 ** 2))
                                    * (f2 + 12194.0 ** 2))
    return 20 * np.log10(np.maximum(ra, 1e-30)) + 2.0


def harmonic_powers(freqs, power, f0):
    """Power within +-0.3 f0 of each harmonic 1..HARMONICS (0 past 20 kHz or Nyquist)."""
    out = np.zeros(HARMONICS)
    for k in range(1, HARMONICS + 1):
        if k * f0 > min(20000.0, 0.48 * RATE):
            break
        near = np.abs(freqs - k * f0) <= 0.3 * f0
        out[k - 1] = np.sum(power[near])
    return out


def harmonic_levels(powers):
    """dB re the total harmonic level, floored; None for silence."""
    total = np.sum(powers)
    if total <= 0:
        return None
    return np.maximum(10 * np.log10(np.maximum(powers / total, 1e-30)), FLOOR_DB)


def harmonic_distance(a, b, f0):
    """Weighted RMS difference of two harmonic level sets (dB)."""
    if a is None or b is None:
        return None
    k = np.arange(1, HARMONICS + 1)
    present = k * f0 <= min(20000.0, 0.48 * RATE)
    audible = np.clip((np.maximum(a, b) - FLOOR_DB) / -FLOOR_DB, 0.0, 1.0)
    weight = 10 ** (np.minimum(a_weighting_db(k * f0), 0.0) / 20) * audible * present
    if np.sum(weight) <= 0:
        return None
    return float(np.sqrt(np.sum(weight * np.square(a - b)) / np.sum(weight)))


def level_over_time(x):
    """RMS level in windows of ENVELOPE_WINDOW ending every millisecond, and the
    windows' end times."""
    n, hop = int(ENVELOPE_WINDOW * RATE), RATE // 1000
    sums = np.concatenate(([0.0], np.cumsum(np.square(x))))
    ends = np.arange(n, len(x) + 1, hop)
    return np.sqrt(np.maximum(sums[ends] - sums[ends - n], 0.0) / n), ends / RATE


def db(x):
    return 20 * np.log10(max(x, 1e-12))


def centroid(freqs, power):
    magnitude = np.sqrt(power)
    audible = (freqs >= 20) & (freqs <= 20000)
    total = np.sum(magnitude[audible])
    return float(np.sum(freqs[audible] * magnitude[audible]) / total) if total > 0 else None


def inharmonic_db(freqs, power, f0):
    """Energy above INHARMONIC_FROM_HZ away from every harmonic (and a 1.5 %
    detuned second oscillator), re the harmonic energy."""
    k = np.maximum(np.round(freqs / f0), 1)
    near = np.abs(freqs - k * f0) <= np.maximum(0.015 * k * f0, 8 * RATE / FFT_SIZE)
    harmonic = np.sum(power[near])
    stray = np.sum(power[(~near) & (freqs >= INHARMONIC_FROM_HZ)])
    if harmonic <= 0:
        return None
    return 10 * np.log10(max(stray / harmonic, 1e-15))


def measure_note(x, note, hold, held):
    """The figures of one held note cut from a render (x starts at the note on)."""
    steady = x[int(held[0] * RATE): int(held[1] * RATE)]
    steady_rms = np.sqrt(np.mean(np.square(steady)))
    if steady_rms <= 1e-7:
        return None
    f0 = frequency(note)
    freqs, power = power_spectrum(steady)
    env, times = level_over_time(x)
    during = times <= hold
    attack = times[np.argmax(env >= 0.9 * steady_rms)]
    peak = np.max(env[during])
    after = (times - ENVELOPE_WINDOW >= hold) & (env < steady_rms * 10 ** (-RELEASE_DROP_DB / 20))
    release = times[np.argmax(after)] - ENVELOPE_WINDOW - hold if after.any() else None
    return {
        "level_db": db(steady_rms),
        "harmonics": harmonic_levels(harmonic_powers(freqs, power, f0)),
        "centroid_hz": centroid(freqs, power),
        "attack_ms": attack * 1000,
        "sag_db": db(peak) - db(steady_rms),
        "release_ms": None if release is None else release * 1000,
        "inharmonic_db": inharmonic_db(freqs, power, f0),
        "envelope": env[times <= 0.6].astype(np.float32),
        "f0": f0,
    }


def k_weighting(rate):
    """The two BS.1770 K-weighting biquads at `rate`, as (b, a) pairs."""
    gain_db, shelf_hz, shelf_q = 3.999843853973347, 1681.974450955533, 0.7071752369554196
    k = np.tan(np.pi * shelf_hz / rate)
    vh = 10 ** (gain_db / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / shelf_q + k * k
    shelf = (np.array([(vh + vb * k / shelf_q + k * k), 2 * (k * k - vh),
                       (vh - vb * k / shelf_q + k * k)]) / a0,
             np.array([1.0, 2 * (k * k - 1) / a0, (1 - k / shelf_q + k * k) / a0]))
    hp_hz, hp_q = 38.13547087602444, 0.5003270373238773
    k = np.tan(np.pi * hp_hz / rate)
    a0 = 1 + k / hp_q + k * k
    high_pass = (np.array([1.0, -2.0, 1.0]),
                 np.array([1.0, 2 * (k * k - 1) / a0, (1 - k / hp_q + k * k) / a0]))
    return shelf, high_pass


def integrated_loudness(x, rate=RATE):
    """BS.1770 integrated loudness (LUFS) of a mono signal, with both gates."""
    for b, a in k_weighting(rate):
        x = signal.lfilter(b, a, x)
    block, hop = int(0.4 * rate), int(0.1 * rate)
    if len(x) < block:
        return None
    sums = np.concatenate(([0.0], np.cumsum(np.square(x))))
    starts = np.arange(0, len(x) - block + 1, hop)
    z = (sums[starts + block] - sums[starts]) / block
    loud = -0.691 + 10 * np.log10(np.maximum(z, 1e-30))
    kept = z[loud > -70.0]
    if len(kept) == 0:
        return None
    relative = -0.691 + 10 * np.log10(np.mean(kept)) - 10.0
    kept = z[(loud > -70.0) & (loud > relative)]
    return float(-0.691 + 10 * np.log10(np.mean(kept)))


def running_median_dips(levels):
    """Each level minus the median of the RUNNING_MEDIAN levels around it."""
    half = RUNNING_MEDIAN // 2
    out = []
    for i, level in enumerate(levels):
        near = levels[max(0, i - half): i + half + 1]
        out.append(level - float(np.median(near)))
    return np.array(out)


# --- one program or font, measured ---------------------------------------------

def measure_render(audio, low, high, with_scan, with_phrase):
    """Every note of a render made from voicing_midi(...)."""
    slots = range_slots(low, high)
    notes = [measure_note(cut(audio, i * SLOT, SLOT), n, HOLD, HELD)
             for i, (n, _) in enumerate(slots)]
    result = {"slots": slots, "notes": notes}
    offset = len(slots) * SLOT
    if with_scan:
        scan = scan_slots()
        levels = []
        for i, (n, _) in enumerate(scan):
            x = cut(audio, offset + i * SCAN_SLOT, SCAN_SLOT)
            steady = x[int(SCAN_HELD[0] * RATE): int(SCAN_HELD[1] * RATE)]
            levels.append(db(np.sqrt(np.mean(np.square(steady)))))
        result["scan"] = np.array(levels).reshape(len(SCAN_VELOCITIES), -1)
        offset += len(scan) * SCAN_SLOT
    if with_phrase:
        result["loudness_lufs"] = integrated_loudness(
            cut(audio, offset + PHRASE_START - 0.2, phrase_span(low, high)))
    return result


def measure_corvane(args, midi, number, work):
    _, low, high = INSTRUMENTS[number]
    mid, wav = os.path.join(work, f"p{number}.mid"), os.path.join(work, f"p{number}.wav")
    midi_file(mid, midi, None, corvane_notes(low, high))
    audio = render_corvane(args.tool, args.plugin, args.bank, number, mid, wav)
    os.remove(wav)
    return measure_render(audio, low, high, with_scan=True, with_phrase=True)


def font_key(font_path, midi_bytes):
    stat = os.stat(font_path)
    text = f"{font_path}|{stat.st_size}|{int(stat.st_mtime)}|".encode() + midi_bytes
    return hashlib.sha256(text).hexdigest()[:24]


def measure_font(font_path, gm, low, high, midi, work, cache):
    """A GM instrument of one font over a range: from the cache when it is there."""
    mid = os.path.join(work, f"gm{gm}-{low}-{os.path.basename(font_path)}.mid")
    midi_file(mid, midi, gm, slot_notes(range_slots(low, high), SLOT, HOLD))
    with open(mid, "rb") as f:
        key = font_key(font_path, f.read() + b"measure-v1")
    stored = os.path.join(cache, key + ".pickle") if cache else None
    if stored and os.path.exists(stored):
        with open(stored, "rb") as f:
            return pickle.load(f)
    wav = mid[:-4] + ".wav"
    audio = render_font(font_path, mid, wav)
    os.remove(wav)
    result = measure_render(audio, low, high, with_scan=False, with_phrase=False)
    if stored:
        os.makedirs(cache, exist_ok=True)
        with open(stored + ".part", "wb") as f:
            pickle.dump(result, f)
        os.replace(stored + ".part", stored)
    return result


# --- the figures of a program --------------------------------------------------

def at(result, note, velocity):
    for (n, v), m in zip(result["slots"], result["notes"]):
        if n == note and v == velocity:
            return m
    return None


def mean_distance(ours, theirs, low, high):
    ds = []
    for n in range_notes(low, high):
        for v in DISTANCE_VELOCITIES:
            a, b = at(ours, n, v), at(theirs, n, v)
            if a is None or b is None:
                continue
            d = harmonic_distance(a["harmonics"], b["harmonics"], frequency(n))
            if d is not None:
                ds.append(d)
    return float(np.mean(ds)) if ds else None


def summarise(number, ours, refs):
    """refs: {gm: {font: result}}. The figures the tables and the picture show."""
    gms, low, high = INSTRUMENTS[number]
    per_gm = {gm: {font: mean_distance(ours, r, low, high) for font, r in fonts.items()}
              for gm, fonts in refs.items()}
    gm = min(gms, key=lambda g: np.mean([d for d in per_gm[g].values() if d is not None]))
    distances = per_gm[gm]
    notes = range_notes(low, high)
    top = at(ours, notes[-1], 127)
    centroid_by_velocity = {v: [at(ours, n, v)["centroid_hz"] if at(ours, n, v) else None
                                for n in notes] for v in CENTROID_VELOCITIES}
    ratios = [c127 / c32 for c127, c32 in zip(centroid_by_velocity[127], centroid_by_velocity[32])
              if c127 and c32]
    dips = [running_median_dips(levels) for levels in ours["scan"]]
    deepest = min(range(len(dips)), key=lambda i: dips[i].min())

    def envelope_figure(source, key):
        values = [at(source, n, v)[key] for n in notes for v in DISTANCE_VELOCITIES
                  if at(source, n, v) is not None and at(source, n, v)[key] is not None]
        return float(np.mean(values)) if values else None

    ref_results = list(refs[gm].values())

    def ref_figure(key):
        values = [envelope_figure(r, key) for r in ref_results]
        values = [v for v in values if v is not None]
        return float(np.mean(values)) if values else None

    return {
        "gm": gm,
        "distances": distances,
        "distance": float(np.mean([d for d in distances.values() if d is not None])),
        "spread": {font: mean_distance(refs[gm][font], refs[gm][INDEPENDENT], low, high)
                   for font in refs[gm] if font != INDEPENDENT},
        "dip_db": float(dips[deepest].min()),
        "dip_note": SCAN_NOTES[int(np.argmin(dips[deepest]))],
        "dip_velocity": SCAN_VELOCITIES[deepest],
        "step_db": float(np.max(np.abs(np.diff(ours["scan"], axis=1)))),
        "centroid_by_velocity": centroid_by_velocity,
        "velocity_ratio_mean": float(np.exp(np.mean(np.log(ratios)))) if ratios else None,
        "velocity_ratio_min": float(min(ratios)) if ratios else None,
        "attack_ms": envelope_figure(ours, "attack_ms"), "ref_attack_ms": ref_figure("attack_ms"),
        "sag_db": envelope_figure(ours, "sag_db"), "ref_sag_db": ref_figure("sag_db"),
        "release_ms": envelope_figure(ours, "release_ms"),
        "ref_release_ms": ref_figure("release_ms"),
        "loudness_lufs": ours["loudness_lufs"],
        "inharmonic_db": None if top is None else top["inharmonic_db"],
        "top_note": notes[-1],
    }


# --- the report ---------------------------------------------------------------

def fmt(value, pattern, unit=""):
    return "–" if value is None else f"{value:{pattern}}{unit}"


def verdicts(names, figures):
    """Each target of the voicing with whether it holds, as table rows."""
    rows = []
    acoustic = [figures[n]["distance"] for n in ACOUSTIC if n in figures]
    worst = max((n for n in ACOUSTIC if n in figures), key=lambda n: figures[n]["distance"],
                default=None)
    if acoustic:
        rows.append((f"each voiced acoustic program within {DISTANCE_EACH_DB:g} dB of its "
                     "instrument", f"worst {names[worst]} {figures[worst]['distance']:.1f} dB",
                     figures[worst]["distance"] <= DISTANCE_EACH_DB))
        rows.append((f"their mean within {DISTANCE_MEAN_DB:g} dB", f"{np.mean(acoustic):.1f} dB",
                     np.mean(acoustic) <= DISTANCE_MEAN_DB))
    if TUBA_PROGRAM in figures:
        d = figures[TUBA_PROGRAM]["distance"]
        rows.append((f"Tuba within {DISTANCE_TUBA_DB:g} dB", f"{d:.1f} dB", d <= DISTANCE_TUBA_DB))
    voiced = [n for n in figures if n not in FIXED]
    if voiced:
        hole = min(voiced, key=lambda n: figures[n]["dip_db"])
        rows.append((f"no keyboard hole deeper than {-HOLE_DB:g} dB (notes 24–96)",
                     f"deepest {figures[hole]['dip_db']:.1f} dB ({names[hole]}, note "
                     f"{figures[hole]['dip_note']})", figures[hole]["dip_db"] >= HOLE_DB))
        bright = [n for n in voiced if n in ACOUSTIC or n == TUBA_PROGRAM]
        if bright:
            low = min(bright, key=lambda n: figures[n]["velocity_ratio_mean"] or 0)
            rows.append(("brightness does not fall with velocity (acoustic ones; centroid at "
                         "127 over 32, mean of the six notes)",
                         f"lowest {figures[low]['velocity_ratio_mean']:.2f} ({names[low]})",
                         figures[low]["velocity_ratio_mean"] >= 1.0))
        alias = max(voiced, key=lambda n: figures[n]["inharmonic_db"] or -200)
        rows.append((f"inharmonic energy above 10 kHz at the top note under {INHARMONIC_DB:g} dB",
                     f"highest {figures[alias]['inharmonic_db']:.1f} dB ({names[alias]})",
                     figures[alias]["inharmonic_db"] < INHARMONIC_DB))
    loud = [figures[n]["loudness_lufs"] for n in figures
            if n != LOUDNESS_EXCLUDED and figures[n]["loudness_lufs"] is not None]
    if loud:
        spread = max(loud) - min(loud)
        rows.append((f"phrase loudness of the named programs but Synth Brass 4 within "
                     f"{LOUDNESS_SPREAD_LU:g} LU", f"{spread:.1f} LU",
                     spread <= LOUDNESS_SPREAD_LU))
    return rows


def markdown(path, names, figures):
    font_names = [f for f, _, _ in FONTS]
    lines = [
        "# Corvane's programs against the instruments they are named after",
        "",
        "Written by `tools/voicing`. Each named program plays six notes spread over its",
        "instrument's real range at velocities 32, 64, 96 and 127, every note from 24 to 96 at",
        f"velocities {SCAN_VELOCITIES[0]} and {SCAN_VELOCITIES[1]}, and a short phrase, through",
        "corvane-render at 44.1 kHz; the same range notes are played by fluidsynth (no reverb,",
        "no chorus) on the General MIDI instrument of the same name in three of Debian's",
        "SoundFonts (" + ", ".join(f"{f} from `{p}`" for f, _, p in FONTS) + ").",
        "",
        f"- **Distance**: RMS difference in dB of the levels of harmonics 1–{HARMONICS} of the",
        f"  held sound ({HELD[0]}–{HELD[1]} s into a {HOLD} s note; levels re the total harmonic",
        f"  level, floored at {FLOOR_DB:g} dB), weighted by each harmonic's A-weighting and by",
        "  how audible it is in the louder of the two; mean over the six notes at velocities",
        f"  {DISTANCE_VELOCITIES[0]} and {DISTANCE_VELOCITIES[1]}. *Instrument* is the mean over",
        "  the three fonts; *fonts' spread* is FluidR3's and MuseScore's distance to TimGM6mb",
        "  (the first two share most samples). A synth program is compared with the nearer",
        "  of GM Synth Brass 1 and 2.",
        f"- **Hole**: the deepest dip of the held level ({SCAN_HELD[0]}–{SCAN_HELD[1]} s) of one",
        f"  note under the median of the {RUNNING_MEDIAN} notes around it; *step* the largest",
        "  level change from one note to the next.",
        "- **Brightness**: spectral centroid of the held sound; *vel. 127/32* is the centroid",
        "  at velocity 127 over the one at 32 (geometric mean over the six notes, and the",
        "  lowest note's).",
        "- **Attack**: time to 90 % of the held level (10 ms RMS); **sag**: the attack's peak",
        f"  over the held level; **release**: time to {RELEASE_DROP_DB:g} dB under the held",
        "  level; means over the six notes at both velocities, ours and the fonts'.",
        "- **Loudness**: BS.1770 integrated loudness of the phrase (LUFS).",
        "- **Inharmonic**: energy above 10 kHz more than 1.5 % away from every harmonic, at",
        "  the top note at velocity 127, re the harmonic energy (aliasing shows here).",
        "",
        "![each program against its instrument](voicing.png)",
        "",
        "## Targets",
        "",
        "| target | measured | met |",
        "|---|---|---|",
    ]
    for what, measured, met in verdicts(names, figures):
        lines.append(f"| {what} | {measured} | {'yes' if met else '**no**'} |")
    lines += [
        "",
        "## Distance to the instruments",
        "",
        "| # | program | GM instrument | " + " | ".join(font_names)
        + " | instrument | fonts' spread |",
        "|---|---|---|" + "---|" * (len(font_names) + 2),
    ]
    for n, f in figures.items():
        spread = ", ".join(fmt(v, ".1f") for v in f["spread"].values())
        fixed = " (fixed)" if n in FIXED else ""
        lines.append(f"| {n} | {names[n]}{fixed} | {f['gm']} {GM_NAMES[f['gm']]} | "
                     + " | ".join(fmt(f["distances"].get(font), ".1f") for font in font_names)
                     + f" | **{f['distance']:.1f}** | {spread} |")
    lines += [
        "",
        "## Keyboard, brightness, envelope, loudness, aliasing",
        "",
        "| # | program | hole (note, vel.) | step | centroid at vel. 32 / 64 / 96 / 127, "
        "middle note | vel. 127/32 (mean, lowest) | attack ours / fonts | sag ours / fonts |"
        " release ours / fonts | loudness | inharmonic at top note |",
        "|---|---|---|---|---|---|---|---|---|---|---|",
    ]
    for n, f in figures.items():
        middle = NOTES_PER_RANGE // 2
        cents = " / ".join(fmt(f["centroid_by_velocity"][v][middle], ".0f")
                           for v in CENTROID_VELOCITIES)
        lines.append(
            f"| {n} | {names[n]} | {f['dip_db']:.1f} dB ({f['dip_note']}, {f['dip_velocity']}) | "
            f"{f['step_db']:.1f} dB | {cents} Hz | {fmt(f['velocity_ratio_mean'], '.2f')}, "
            f"{fmt(f['velocity_ratio_min'], '.2f')} | {fmt(f['attack_ms'], '.0f')} / "
            f"{fmt(f['ref_attack_ms'], '.0f')} ms | {fmt(f['sag_db'], '.1f')} / "
            f"{fmt(f['ref_sag_db'], '.1f')} dB | {fmt(f['release_ms'], '.0f')} / "
            f"{fmt(f['ref_release_ms'], '.0f')} ms | {fmt(f['loudness_lufs'], '.1f')} LUFS | "
            f"{fmt(f['inharmonic_db'], '.1f')} dB (note {f['top_note']}) |")
    lines.append("")
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


# --- the picture ---------------------------------------------------------------

FONT_COLOURS = {"FluidR3": "#e67e22", "MuseScore": "#8e44ad", "TimGM6mb": "#27ae60"}
OURS = "#c0392b"


def harmonic_panel(ax, ours, refs, note):
    k = np.arange(1, HARMONICS + 1)
    m = at(ours, note, 127)
    if m is not None and m["harmonics"] is not None:
        ax.bar(k, m["harmonics"] - FLOOR_DB, bottom=FLOOR_DB, color=OURS, width=0.7)
    for font, r in refs.items():
        theirs = at(r, note, 127)
        if theirs is not None and theirs["harmonics"] is not None:
            ax.plot(k, theirs["harmonics"], "_", color=FONT_COLOURS[font], markersize=9,
                    markeredgewidth=2.2)
    ax.set_xlim(0.3, HARMONICS + 0.7)
    ax.set_ylim(FLOOR_DB, 0)
    ax.set_xticks([1, 5, 10, 15, 20])
    ax.set_yticks([0, -20, -40])
    ax.tick_params(labelsize=8)


def centroid_panel(ax, ours, refs, low, high):
    notes = range_notes(low, high)
    for v, style in ((32, ":"), (127, "-")):
        ys = [at(ours, n, v)["centroid_hz"] if at(ours, n, v) else np.nan for n in notes]
        ax.plot(notes, ys, style, color=OURS, linewidth=1.8)
    for font, r in refs.items():
        ys = [at(r, n, 127)["centroid_hz"] if at(r, n, 127) else np.nan for n in notes]
        ax.plot(notes, ys, "-", color=FONT_COLOURS[font], linewidth=1.0)
    ax.set_yscale("log")
    ax.set_ylim(150, 12000)
    ax.set_yticks([250, 1000, 4000])
    ax.set_yticklabels(["250", "1k", "4k"])
    ax.minorticks_off()
    ax.tick_params(labelsize=8)


def scan_panel(ax, scan, low, high):
    notes = np.array(list(SCAN_NOTES))
    ax.axvspan(low, high, color="#eeeeee")
    for levels, style in zip(scan, (":", "-")):
        top = np.max(scan)
        ax.plot(notes, levels - top, style, color=OURS, linewidth=1.3)
    ax.set_xlim(notes[0], notes[-1])
    ax.set_ylim(-30, 3)
    ax.set_yticks([0, -10, -20, -30])
    ax.tick_params(labelsize=8)


def envelope_panel(ax, ours, refs, note):
    m = at(ours, note, 127)
    t = np.arange(1, 601) / 1000.0
    for font, r in refs.items():
        theirs = at(r, note, 127)
        if theirs is not None:
            e = theirs["envelope"]
            ax.plot(t[:len(e)] * 1000, e / max(e.max(), 1e-9), color=FONT_COLOURS[font],
                    linewidth=1.0)
    if m is not None:
        e = m["envelope"]
        ax.plot(t[:len(e)] * 1000, e / max(e.max(), 1e-9), color=OURS, linewidth=1.8)
    ax.set_xlim(0, 600)
    ax.set_ylim(0, 1.05)
    ax.set_yticks([])
    ax.tick_params(labelsize=8)


def summary_panel(ax, names, figures):
    numbers = list(figures)
    ys = np.arange(len(numbers))[::-1]
    for y, n in zip(ys, numbers):
        f = figures[n]
        colour = "#999999" if n in FIXED else OURS
        ax.barh(y, f["distance"], color=colour, height=0.6)
        for spread in f["spread"].values():
            if spread is not None:
                ax.plot(spread, y, "|", color="k", markersize=10, markeredgewidth=2)
    ax.axvline(DISTANCE_EACH_DB, color="k", linestyle="--", linewidth=1)
    ax.set_yticks(ys)
    ax.set_yticklabels([f"{n}  {names[n]}" for n in numbers], fontsize=10)
    ax.set_xlabel("harmonic distance to the instrument, dB (bar: ours, grey: fixed programs; "
                  "|: the fonts' own spread; dashed: 12 dB)", fontsize=9)
    ax.set_title("How far each program is from its instrument", fontsize=12, fontweight="bold",
                 loc="left")
    ax.grid(axis="x", color="#dddddd")
    ax.set_axisbelow(True)


def synth_panel(ax, names, results):
    synths = [n for n in results if INSTRUMENTS[n][0] == SYNTH]
    k = np.arange(1, HARMONICS + 1)
    colours = plt.cm.tab10(np.arange(len(synths)))
    note = range_notes(*INSTRUMENTS[synths[0]][1:])[NOTES_PER_RANGE // 2] if synths else 60
    for i, n in enumerate(synths):
        m = at(results[n], note, 127)
        if m is not None and m["harmonics"] is not None:
            ax.plot(k, m["harmonics"], "o-", color=colours[i], linewidth=1.6, markersize=4,
                    label=f"{n} {names[n]}")
    ax.set_xlim(0.6, HARMONICS + 0.4)
    ax.set_ylim(FLOOR_DB, 1)
    ax.set_xticks(range(1, HARMONICS + 1))
    ax.grid(color="#dddddd")
    ax.set_xlabel(f"harmonic (note {note}, velocity 127); dB re the total harmonic level",
                  fontsize=9)
    ax.set_title("The synth brasses side by side", fontsize=12, fontweight="bold", loc="left")
    ax.legend(fontsize=9, ncol=3, loc="upper right", frameon=False)
    ax.tick_params(labelsize=8)


def picture(path, names, results, refs, figures):
    numbers = list(figures)
    rows = len(numbers)
    fig = plt.figure(figsize=(17, 6.5 + 1.55 * rows))
    outer = GridSpec(2, 1, height_ratios=[5.2, 1.55 * rows], hspace=0.08, figure=fig,
                     left=0.145, right=0.985, top=0.955, bottom=0.02)
    fig.suptitle("Corvane's programs against their General MIDI instruments in three SoundFonts",
                 fontsize=15, fontweight="bold", y=0.997)
    for (font, colour), x in zip([("Corvane", OURS)] + list(FONT_COLOURS.items()),
                                 (0.32, 0.44, 0.56, 0.68)):
        fig.text(x, 0.979, font, color=colour, fontsize=13, fontweight="bold", ha="center")
    top = outer[0].subgridspec(1, 2, wspace=0.3, width_ratios=[1, 1.3])
    summary_panel(fig.add_subplot(top[0]), names, figures)
    synth_panel(fig.add_subplot(top[1]), names, results)
    grid = outer[1].subgridspec(rows + 1, 4, hspace=0.55, wspace=0.18, height_ratios=[0.35]
                                + [1] * rows)
    heads = [f"harmonics 1–{HARMONICS}, dB re all\n(middle note, vel. 127; bars ours, ticks fonts)",
             "brightness (centroid, Hz) over the range\n(ours: solid vel. 127, dotted vel. 32)",
             "keyboard scan: held level, notes 24–96, dB\n(solid vel. 127, dotted 64; grey: range)",
             "level over the first 600 ms (ms)\n(middle note, vel. 127)"]
    for c, head in enumerate(heads):
        ax = fig.add_subplot(grid[0, c])
        ax.axis("off")
        ax.text(0.0, 0.0, head, fontsize=9.5, fontweight="bold", transform=ax.transAxes)
    for r, n in enumerate(numbers):
        gms, low, high = INSTRUMENTS[n]
        gm = figures[n]["gm"]
        middle = range_notes(low, high)[NOTES_PER_RANGE // 2]
        axes = [fig.add_subplot(grid[r + 1, c]) for c in range(4)]
        harmonic_panel(axes[0], results[n], refs[gm], middle)
        centroid_panel(axes[1], results[n], refs[gm], low, high)
        scan_panel(axes[2], results[n]["scan"], low, high)
        envelope_panel(axes[3], results[n], refs[gm], middle)
        axes[0].set_ylabel(f"{n} {names[n]}", fontsize=10, fontweight="bold", rotation=0,
                           ha="right", va="center", labelpad=6)
        axes[0].text(-0.4, 0.08, f"vs {GM_NAMES[gm]}\n{figures[n]['distance']:.1f} dB",
                     transform=axes[0].transAxes, fontsize=8.5, ha="right", color="#444444")
        axes[2].text(0.99, 0.06, f"hole {figures[n]['dip_db']:.1f} dB", fontsize=8,
                     transform=axes[2].transAxes, ha="right")
    save_png(fig, path, dpi=60)


# --- main ---------------------------------------------------------------------

def program_names(tool, plugin, bank):
    args = ["--plugin", plugin] + (["--load-bank", bank] if bank else []) + ["--list-programs"]
    names = {}
    for line in run_tool(tool, args, plugin).splitlines():
        number, _, name = line.strip(" ").partition(" ")
        if number.isdigit():
            names[int(number)] = name.strip()
    return names


def measure_all(args, numbers, progress):
    """Our results and the fonts' ({gm: {font: result}}) for the given programs."""
    sys.path.insert(0, args.examples)
    import make_examples as midi  # noqa: E402 (the examples' own MIDI writer)

    fonts = []
    for name, file, package in FONTS:
        path = os.path.join(FONT_DIR, file)
        if not os.path.exists(path):
            raise ReportError(f"{path}: missing (Debian package {package})")
        fonts.append((name, path))
    wanted = sorted({(gm, INSTRUMENTS[n][1], INSTRUMENTS[n][2]) for n in numbers
                     for gm in INSTRUMENTS[n][0]})
    results, refs = {}, {}
    with tempfile.TemporaryDirectory(prefix="voicing-") as work, \
            concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        ours = {n: pool.submit(measure_corvane, args, midi, n, work) for n in numbers}
        theirs = {(gm, font): pool.submit(measure_font, path, gm, low, high, midi, work,
                                          args.cache)
                  for gm, low, high in wanted for font, path in fonts}
        jobs = list(ours.values()) + list(theirs.values())
        for done, _ in enumerate(concurrent.futures.as_completed(jobs)):
            progress.show(f"rendered {done + 1} of {len(jobs)}")
        for n, job in ours.items():
            results[n] = job.result()
        for (gm, font), job in theirs.items():
            refs.setdefault(gm, {})[font] = job.result()
    return results, refs


def parse_programs(text):
    try:
        numbers = sorted({int(p) for p in text.split(",")})
    except ValueError as e:
        raise ReportError(f"--programs: not a list of program numbers: {text}") from e
    unknown = [n for n in numbers if n not in INSTRUMENTS]
    if unknown:
        raise ReportError(f"--programs: no named program {unknown[0]} (0 to 17)")
    return numbers


def main():
    parser = argparse.ArgumentParser(
        prog="tools/voicing",
        description="Measures Corvane's named programs against their General MIDI instruments "
                    "in three SoundFonts and writes docs/voicing.md and docs/voicing.png. "
                    "Exit codes: 0 done, 1 a render or a file failed, 2 bad command line.")
    parser.add_argument("--tool", required=True, help="corvane-render")
    parser.add_argument("--plugin", required=True, help="Corvane.so")
    parser.add_argument("--examples", required=True, help="the examples folder (its MIDI writer)")
    parser.add_argument("--docs", required=True, help="where voicing.md and voicing.png go")
    parser.add_argument("--bank", help="measure this bank chunk (20 records) instead of the "
                                       "factory programs")
    parser.add_argument("--programs", default=",".join(str(n) for n in INSTRUMENTS),
                        help="comma-separated program numbers (default: the eighteen named)")
    parser.add_argument("--cache", help="folder that keeps the fonts' measurements between runs")
    parser.add_argument("--jobs", type=int, default=4, help="renders at once (default 4)")
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()
    if args.jobs < 1:
        parser.error("--jobs must be at least 1")
    try:
        numbers = parse_programs(args.programs)
    except ReportError as e:
        parser.error(str(e))

    progress = Progress("voicing")
    names = program_names(args.tool, args.plugin, args.bank)
    results, refs = measure_all(args, numbers, progress)
    figures = {n: summarise(n, results[n], {gm: refs[gm] for gm in INSTRUMENTS[n][0]})
               for n in numbers}
    os.makedirs(args.docs, exist_ok=True)
    progress.show("drawing voicing.png")
    picture(os.path.join(args.docs, "voicing.png"), names, results, refs, figures)
    markdown(os.path.join(args.docs, "voicing.md"), names, figures)
    if args.json:
        plain = {n: {k: v for k, v in f.items()} for n, f in figures.items()}
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump(plain, out, indent=1, default=float)
    progress.end()
    for what, measured, met in verdicts(names, figures):
        print(f"{'met    ' if met else 'NOT MET'}  {what}: {measured}")
    print(f"wrote {os.path.join(args.docs, 'voicing.md')} and voicing.png")


if __name__ == "__main__":
    try:
        main()
    except ReportError as e:
        print(f"voicing: {e}", file=sys.stderr)
        sys.exit(1)
    except OSError as e:
        print(f"voicing: {e.filename}: {e.strerror}", file=sys.stderr)
        sys.exit(1)
