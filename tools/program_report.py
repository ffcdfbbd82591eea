"""A picture and a table of every Corvane program, for musicians.

Run through tools/program-report, which installs Debian's numpy and
matplotlib when they are missing, builds corvane-render and renders the
examples first. This part renders one note (A3, velocity 100) and a
four-note chord through each of the twenty programs, measures them, and
writes docs/programs.png, docs/programs.md and a spectrogram of every
example render.
"""

import argparse
import io
import os
import struct
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.gridspec import GridSpec  # noqa: E402
from PIL import Image  # noqa: E402

RATE = 44100
NOTE = 57  # A3
CHORD = (57, 61, 64, 69)  # A major: A3 C#4 E4 A4
VELOCITY = 100
HOLD_SECONDS = 1.5
TAIL_SECONDS = 3.0
FUNDAMENTAL = 440.0 * 2 ** ((NOTE - 69) / 12)  # 220 Hz
HELD = (0.5, 1.4)  # seconds of the held note that count as its steady sound
ATTACK_LEVEL = 0.9  # attack ends when the level first reaches this share of the held level
RELEASE_DROP_DB = 60.0
WINDOW_SECONDS = 0.01  # loudness is measured in windows this long
SPECTRUM_FLOOR_DB = -72.0

# Instrument families, for the colours of the charts (program numbers).
FAMILIES = [
    ("saxophones", range(0, 3), "#c0392b"),
    ("trumpets", range(3, 6), "#e67e22"),
    ("trombones, tuba, horn", range(6, 10), "#8e44ad"),
    ("brass sections", range(10, 12), "#27ae60"),
    ("synth brass", range(12, 18), "#2980b9"),
    ("empty", range(18, 20), "#999999"),
]
NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


class ReportError(Exception):
    """A failure the user sees as one line, naming the file and the problem."""


def family_colour(number):
    for _, members, colour in FAMILIES:
        if number in members:
            return colour
    return "#999999"


# --- MIDI and WAV files -------------------------------------------------------

def held_notes_file(path, notes, midi):
    """The notes on at once and off after HOLD_SECONDS (120 beats a minute), written
    by the examples' own MIDI writer `midi` (examples/make_examples.py)."""
    track = midi.Track("program report")
    for note in notes:
        track.note(0, midi.beats(HOLD_SECONDS * 2), note, VELOCITY)
    with open(path, "wb") as f:
        f.write(midi.smf(0, [track]))


def read_wav(path):
    """The mono mix (mean of the channels) of a 32-bit float or 16-bit WAV file."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise ReportError(f"{path}: cannot read: {e.strerror}") from e
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ReportError(f"{path}: not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if kind == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif kind == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ReportError(f"{path}: no format or data chunk")
    code, channels, rate, _, _, bits = fmt
    if code == 3 and bits == 32:
        audio = np.frombuffer(samples, dtype="<f4")
    elif code == 1 and bits == 16:
        audio = np.frombuffer(samples, dtype="<i2") / 32768.0
    else:
        raise ReportError(f"{path}: neither 32-bit float nor 16-bit PCM")
    audio = audio[: len(audio) // channels * channels].reshape(-1, channels)
    return audio.mean(axis=1).astype(np.float64), rate


# --- corvane-render -----------------------------------------------------------

def run_tool(tool, args, what):
    try:
        result = subprocess.run([tool] + args, capture_output=True, text=True)
    except OSError as e:
        raise ReportError(f"{tool}: cannot run corvane-render: {e.strerror}") from e
    if result.returncode != 0:
        raise ReportError(f"{what}: corvane-render failed (exit {result.returncode}): "
                          f"{result.stderr.strip()}")
    return result.stdout


def program_names(tool, plugin):
    names = []
    for line in run_tool(tool, ["--plugin", plugin, "--list-programs"], plugin).splitlines():
        number, _, name = line.strip(" ").partition(" ")
        if number.isdigit():
            names.append(name.strip())
    if len(names) != 20:
        raise ReportError(f"{plugin}: expected the twenty Corvane programs, found {len(names)}")
    return names


# --- measurements -------------------------------------------------------------

def level_db(x):
    rms = np.sqrt(np.mean(np.square(x))) if len(x) else 0.0
    return 20 * np.log10(rms) if rms > 0 else -np.inf


def envelope(x):
    """RMS level of a window of WINDOW_SECONDS ending at every millisecond, and
    those ends' times."""
    n, hop = int(WINDOW_SECONDS * RATE), RATE // 1000
    sums = np.concatenate(([0.0], np.cumsum(np.square(x))))
    ends = np.arange(n, len(x) + 1, hop)
    return np.sqrt(np.maximum(sums[ends] - sums[ends - n], 0.0) / n), ends / RATE


def spectrum(x):
    """Magnitude spectrum (dB re its top) of a stretch, and its frequencies: the
    average power of overlapping Hann windows, so that vibrato does not smear it."""
    n, hop = 4096, 1024
    window = np.hanning(n)
    starts = range(0, max(1, len(x) - n + 1), hop)
    power = np.mean([np.abs(np.fft.rfft(np.pad(x[i:i + n], (0, max(0, n - len(x)))) * window)) ** 2
                     for i in starts], axis=0)
    magnitude = np.sqrt(power)
    freqs = np.fft.rfftfreq(n, 1 / RATE)
    top = magnitude.max()
    db = 20 * np.log10(np.maximum(magnitude / top, 1e-12)) if top > 0 else np.full_like(freqs, -240)
    return freqs, magnitude, db


def measure(x):
    """The figures of one render (a held note or chord) as a dict; None when silent."""
    peak = np.max(np.abs(x)) if len(x) else 0.0
    if peak == 0:
        return None
    held = x[int(HELD[0] * RATE): int(HELD[1] * RATE)]
    env, times = envelope(x)
    steady = np.sqrt(np.mean(np.square(held)))
    attack = times[np.argmax(env >= ATTACK_LEVEL * steady)]
    freqs, magnitude, db = spectrum(held)
    audible = (freqs >= 20) & (freqs <= 20000)
    centroid = np.sum(freqs[audible] * magnitude[audible]) / np.sum(magnitude[audible])
    held_level = level_db(held)
    after = (times - WINDOW_SECONDS >= HOLD_SECONDS) & (
        20 * np.log10(np.maximum(env, 1e-20)) < held_level - RELEASE_DROP_DB)
    release = times[np.argmax(after)] - WINDOW_SECONDS - HOLD_SECONDS if after.any() else None
    harmonics = []
    for k in range(1, 9):
        near = np.abs(freqs - k * FUNDAMENTAL) < FUNDAMENTAL / 4
        harmonics.append(db[near].max())
    return {
        "peak_db": 20 * np.log10(peak),
        "held_db": held_level,
        "attack_ms": attack * 1000,
        "centroid_hz": centroid,
        "release_ms": None if release is None else release * 1000,
        "harmonics_db": harmonics,
        "spectrum": (freqs, db),
        "audio": x,
    }


# --- pictures -----------------------------------------------------------------

def save_png(fig, path, dpi):
    """The figure as a 256-colour PNG: a quarter of the bytes, and the same
    bytes on every run."""
    buffer = io.BytesIO()
    fig.savefig(buffer, format="png", dpi=dpi)
    plt.close(fig)
    buffer.seek(0)
    with Image.open(buffer) as image:
        image.convert("RGB").quantize(256, method=Image.Quantize.MEDIANCUT).save(path, optimize=True)

def note_name(midi):
    return f"{NOTE_NAMES[midi % 12]}{midi // 12 - 1}"


def label(number, name):
    return f"{number}  {name}" if name else f"{number}  (empty)"


def bar_chart(ax, names, values, title, unit, ticks=None):
    ys = np.arange(len(names))[::-1]
    colours = [family_colour(n) for n in range(len(names))]
    shown = [0 if v is None else v for v in values]
    ax.barh(ys, shown, color=colours, height=0.7)
    ax.set_yticks(ys)
    ax.set_yticklabels([label(i, n) for i, n in enumerate(names)], fontsize=10)
    ax.set_title(title, fontsize=12, fontweight="bold", loc="left")
    ax.set_xlabel(unit, fontsize=10)
    if ticks is not None:
        ax.set_xscale("log")
        ax.set_xticks(ticks)
        ax.set_xticklabels([f"{t:g}" for t in ticks])
        ax.minorticks_off()
        ax.set_xlim(ticks[0], ticks[-1])
    for y, v in zip(ys, values):
        if v is None:
            ax.text(0.01, y, "silent", transform=ax.get_yaxis_transform(), va="center",
                    fontsize=9, color="#666666")
    ax.grid(axis="x", color="#dddddd")
    ax.set_axisbelow(True)


def loudness_chart(ax, names, notes, chords):
    """Held level in dB: bars from a floor, since dB values are negative."""
    floor = -40.0
    ys = np.arange(len(names))[::-1]
    for i, (m, c) in enumerate(zip(notes, chords)):
        y = ys[i]
        if m is None:
            ax.text(floor + 0.5, y, "silent", va="center", fontsize=9, color="#666666")
            continue
        ax.barh(y, m["held_db"] - floor, left=floor, color=family_colour(i), height=0.7)
        ax.plot(c["held_db"], y, "k|", markersize=9, markeredgewidth=2,
                label="four-note chord" if i == 0 else None)
    ax.set_xlim(floor, 0)
    ax.set_yticks(ys)
    ax.set_yticklabels([label(i, n) for i, n in enumerate(names)], fontsize=10)
    ax.set_title("Loudness of the held A3", fontsize=12, fontweight="bold", loc="left")
    ax.set_xlabel("dB below full scale (bar: one note, mark: four-note chord)", fontsize=10)
    ax.grid(axis="x", color="#dddddd")
    ax.set_axisbelow(True)


def waveform_panel(ax, m, colour):
    shown = 0.08
    x = m["audio"][: int(shown * RATE)]
    t = np.arange(len(x)) / RATE * 1000
    ax.plot(t, x, color=colour, linewidth=0.6)
    if m["attack_ms"] <= shown * 1000:
        ax.axvline(m["attack_ms"], color="k", linestyle=":", linewidth=1.2)
    else:
        ax.text(0.97, 0.06, f"full at {m['attack_ms']:.0f} ms \u2192", transform=ax.transAxes,
                ha="right", fontsize=8, color="#333333")
    ax.set_xlim(0, shown * 1000)
    limit = max(np.max(np.abs(m["audio"])), 1e-6) * 1.05
    ax.set_ylim(-limit, limit)
    ax.set_yticks([])
    ax.set_xticks([0, 20, 40, 60, 80])
    ax.tick_params(labelsize=8)
    ax.set_xlabel("ms after the key", fontsize=8, labelpad=1)


def spectrum_panel(ax, m, colour):
    freqs, db = m["spectrum"]
    harmonics = 32
    top = harmonics * FUNDAMENTAL
    keep = freqs <= top
    floor = SPECTRUM_FLOOR_DB
    shown = np.maximum(db[keep], floor)
    ax.fill_between(freqs[keep] / FUNDAMENTAL, shown, floor, color=colour, alpha=0.35, linewidth=0)
    ax.plot(freqs[keep] / FUNDAMENTAL, shown, color=colour, linewidth=0.7)
    ax.set_xlim(0, harmonics)
    ax.set_ylim(floor, 3)
    ax.set_xticks([1, 4, 8, 12, 16, 20, 24, 28, 32])
    ax.set_yticks([0, -24, -48, -72])
    ax.tick_params(labelsize=8)
    ax.set_xlabel("harmonic (1 = 220 Hz)", fontsize=8, labelpad=1)
    ax.axvline(m["centroid_hz"] / FUNDAMENTAL, color="k", linewidth=1)


def overview(path, names, notes, chords):
    voiced = [i for i, m in enumerate(notes) if m is not None]
    columns = 3
    rows = (len(voiced) + columns - 1) // columns
    fig = plt.figure(figsize=(18, 7.5 + 2.3 * rows))
    outer = GridSpec(2, 1, height_ratios=[7, 2.3 * rows], hspace=0.14, figure=fig,
                     left=0.085, right=0.985, top=0.925, bottom=0.035)
    fig.suptitle("Corvane's twenty programs: one A3 at velocity 100 (and a four-note A major chord)",
                 fontsize=17, fontweight="bold", y=0.99)
    summary = outer[0].subgridspec(1, 3, wspace=0.55)
    loudness_chart(fig.add_subplot(summary[0]), names, notes, chords)
    bar_chart(fig.add_subplot(summary[1]), names,
              [None if m is None else m["centroid_hz"] for m in notes],
              "Brightness", "spectral centroid in Hz (higher: brighter)",
              ticks=[250, 500, 1000, 2000, 4000, 8000])
    bar_chart(fig.add_subplot(summary[2]), names,
              [None if m is None else m["attack_ms"] for m in notes],
              "Attack", f"ms until the sound reaches {int(ATTACK_LEVEL * 100)} % of its held level")
    legend = [plt.Rectangle((0, 0), 1, 1, color=c) for _, _, c in FAMILIES[:-1]]
    fig.legend(legend, [f for f, _, _ in FAMILIES[:-1]], loc="upper center", ncol=5,
               fontsize=12, frameon=False, bbox_to_anchor=(0.5, 0.972))

    panels = outer[1].subgridspec(rows, columns * 2, wspace=0.25, hspace=0.75,
                                  width_ratios=[1, 2] * columns)
    for k, number in enumerate(voiced):
        row, col = divmod(k, columns)
        m, colour = notes[number], family_colour(number)
        wave = fig.add_subplot(panels[row, 2 * col])
        waveform_panel(wave, m, colour)
        spectrum = fig.add_subplot(panels[row, 2 * col + 1])
        spectrum_panel(spectrum, m, colour)
        wave.set_title(f"{number}  {names[number]}", fontsize=11, fontweight="bold", loc="left")
        spectrum.set_title(f"attack {m['attack_ms']:.0f} ms, centroid {m['centroid_hz']:.0f} Hz",
                       fontsize=9.5, loc="right", color="#444444")
    empty = [label(i, "") for i, m in enumerate(notes) if m is None]
    fig.text(0.5, 0.008, "Below: the first 80 ms of each note (dotted: where it reaches "
             f"{int(ATTACK_LEVEL * 100)} % of its held level) and its spectrum while held, in dB "
             "(line: the centroid)."
             + (f"  {', '.join(empty)} make no sound." if empty else ""),
             ha="center", fontsize=11, color="#333333")
    save_png(fig, path, dpi=80)


def spectrogram(path, audio, title):
    n, hop = 4096, 512
    window = np.hanning(n)
    count = max(1, 1 + (len(audio) - n) // hop)
    padded = np.pad(audio, (0, max(0, n - len(audio))))
    frames = np.stack([padded[i * hop: i * hop + n] * window for i in range(count)])
    power = np.abs(np.fft.rfft(frames, axis=1)) ** 2
    db = 10 * np.log10(np.maximum(power, 1e-20))
    db -= db.max()
    shown_db = 80
    freqs = np.fft.rfftfreq(n, 1 / RATE)
    times = (np.arange(count) * hop + n / 2) / RATE
    fig, ax = plt.subplots(figsize=(13, 4.8))
    low, high = 50, 12000
    keep = (freqs >= low * 0.9) & (freqs <= high)
    mesh = ax.pcolormesh(times, freqs[keep], db[:, keep].T, shading="auto", cmap="magma",
                         vmin=-shown_db, vmax=0, rasterized=True)
    ax.set_yscale("log")
    ax.set_ylim(low, high)
    octaves = [midi for midi in range(36, 121, 12)]  # C2 to C9
    ax.set_yticks([440 * 2 ** ((m - 69) / 12) for m in octaves])
    ax.set_yticklabels([f"{note_name(m)}  {440 * 2 ** ((m - 69) / 12):.0f} Hz" for m in octaves],
                       fontsize=9)
    ax.minorticks_off()
    ax.set_xlabel("seconds", fontsize=10)
    ax.set_title(title, fontsize=13, fontweight="bold", loc="left")
    bar = fig.colorbar(mesh, ax=ax, pad=0.01)
    bar.set_label("dB below the loudest moment", fontsize=9)
    fig.tight_layout()
    save_png(fig, path, dpi=80)


# --- the table ---------------------------------------------------------------

def figure_text(value, fmt, unit=""):
    if value is None:
        return "–"
    if value == -np.inf:
        return "silent"
    return f"{value:{fmt}}{unit}"


def markdown(path, names, notes, chords, spectrograms):
    lines = [
        "# Corvane's programs, measured",
        "",
        "Written by `tools/program-report`: every program plays one A3 (220 Hz) at velocity 100,",
        f"held {HOLD_SECONDS} s, and the four-note chord A3, C#4, E4, A4 the same way, through",
        "corvane-render at 44.1 kHz. Levels are in dB below full scale (dBFS); the held level is the",
        f"RMS of {HELD[0]}–{HELD[1]} s; the attack is the time from the key until the level (over",
        f"{WINDOW_SECONDS * 1000:.0f} ms) first reaches {int(ATTACK_LEVEL * 100)} % of the held level; the centroid is the",
        "spectrum's centre of gravity over the held part, the usual measure of brightness; the release",
        f"is the time from letting go until the sound is {RELEASE_DROP_DB:.0f} dB below its held level.",
        "",
        "![every program: loudness, brightness, attack, spectrum and attack waveform](programs.png)",
        "",
    ]
    for number, (name, m, c) in enumerate(zip(names, notes, chords)):
        lines += [f"## {number}  {name or '(empty)'}", ""]
        if m is None:
            lines += ["An empty program, for your own sounds: it makes no sound.", ""]
            continue
        lines += [
            "| | A3 | four-note chord |",
            "|---|---|---|",
            f"| peak level | {figure_text(m['peak_db'], '.1f', ' dBFS')} | {figure_text(c['peak_db'], '.1f', ' dBFS')} |",
            f"| held level | {figure_text(m['held_db'], '.1f', ' dBFS')} | {figure_text(c['held_db'], '.1f', ' dBFS')} |",
            f"| attack | {figure_text(m['attack_ms'], '.0f', ' ms')} | {figure_text(c['attack_ms'], '.0f', ' ms')} |",
            f"| spectral centroid | {figure_text(m['centroid_hz'], '.0f', ' Hz')} "
            f"({m['centroid_hz'] / FUNDAMENTAL:.1f} × 220 Hz) | {figure_text(c['centroid_hz'], '.0f', ' Hz')} |",
            f"| release to −{RELEASE_DROP_DB:.0f} dB | {figure_text(m['release_ms'], '.0f', ' ms')} | {figure_text(c['release_ms'], '.0f', ' ms')} |",
            "| harmonics 1 to 8 (dB re the strongest) | "
            + ", ".join(f"{h:.0f}" for h in m["harmonics_db"]) + " | |",
            "",
        ]
    lines += ["## The examples as spectrograms", "",
              "Each example render of `tools/render-examples.sh`, time left to right, pitch upwards",
              "(the octaves of C marked; C4 is middle C), loudness as colour.", ""]
    for file, title in spectrograms:
        lines += [f"![{title}]({file})", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


# --- main ---------------------------------------------------------------------

class Progress:
    """One line on a terminal, rewritten as the work goes on; nothing otherwise."""

    def __init__(self, tool="program-report"):
        self.shown = sys.stderr.isatty()
        self.tool = tool

    def show(self, text):
        if self.shown:
            sys.stderr.write(f"\r{self.tool}: {text:<60}")
            sys.stderr.flush()

    def end(self):
        if self.shown:
            sys.stderr.write("\n")


def render_list(examples):
    path = os.path.join(examples, "renders.list")
    try:
        with open(path, encoding="utf-8") as f:
            entries = [line.strip().split("|") for line in f if line.strip() and not line.startswith("#")]
    except OSError as e:
        raise ReportError(f"{path}: cannot read: {e.strerror}") from e
    for entry in entries:
        if len(entry) != 3:
            raise ReportError(f"{path}: a line is not MIDI|PROGRAM|NAME: {'|'.join(entry)}")
    return entries


def main():
    parser = argparse.ArgumentParser(
        prog="tools/program-report",
        description="Measures every Corvane program and draws docs/programs.png, docs/programs.md "
                    "and a spectrogram of every example render. Exit codes: 0 done, 1 a render "
                    "or a file failed, 2 bad command line.")
    parser.add_argument("--tool", required=True, help="corvane-render")
    parser.add_argument("--plugin", required=True, help="Corvane.so or Corvane.dll")
    parser.add_argument("--renders", required=True, help="folder of the example renders (out/)")
    parser.add_argument("--examples", required=True, help="the examples folder (renders.list)")
    parser.add_argument("--docs", required=True, help="where the pictures and the table go")
    args = parser.parse_args()

    progress = Progress()
    sys.dont_write_bytecode = True  # leave the examples folder as it is
    sys.path.insert(0, args.examples)
    import make_examples  # noqa: E402 (found beside the example files)

    names = program_names(args.tool, args.plugin)
    notes, chords = [], []
    with tempfile.TemporaryDirectory(prefix="program-report-") as work:
        note_file, chord_file = os.path.join(work, "a3.mid"), os.path.join(work, "chord.mid")
        held_notes_file(note_file, [NOTE], make_examples)
        held_notes_file(chord_file, CHORD, make_examples)
        for number, name in enumerate(names):
            progress.show(f"rendering program {number + 1} of {len(names)} ({name or 'empty'})")
            for midi, into in ((note_file, notes), (chord_file, chords)):
                wav = os.path.join(work, f"{number}.wav")
                run_tool(args.tool, ["--quiet", "--plugin", args.plugin, "--program", str(number),
                                     "--tail", str(TAIL_SECONDS), midi, wav], f"program {number}")
                audio, _ = read_wav(wav)
                into.append(measure(audio))
    os.makedirs(args.docs, exist_ok=True)
    progress.show("drawing programs.png")
    overview(os.path.join(args.docs, "programs.png"), names, notes, chords)
    pictures = []
    for k, (midi, program, name) in enumerate(render_list(args.examples)):
        progress.show(f"spectrogram {k + 1}: {name}")
        audio, _ = read_wav(os.path.join(args.renders, name + ".wav"))
        file = f"sonogram-{name}.png"
        title = f'{midi} played by "{program}"'
        spectrogram(os.path.join(args.docs, file), audio, title)
        pictures.append((file, title))
    markdown(os.path.join(args.docs, "programs.md"), names, notes, chords, pictures)
    progress.end()
    print(f"wrote {os.path.join(args.docs, 'programs.png')}, programs.md and "
          f"{len(pictures)} spectrograms in {args.docs}")


if __name__ == "__main__":
    try:
        main()
    except ReportError as e:
        print(f"program-report: {e}", file=sys.stderr)
        sys.exit(1)
    except OSError as e:
        print(f"program-report: {e.filename}: {e.strerror}", file=sys.stderr)
        sys.exit(1)
