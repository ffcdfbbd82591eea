#!/usr/bin/env python3
"""Which folder depends on which, checked against the house rules and drawn.

    tools/layering.py              print the dependencies and what breaks a rule
    tools/layering.py --check      the same; exit 1 when a rule is newly broken or
                                   docs/structure.svg no longer shows the tree
    tools/layering.py --svg FILE   also draw the picture (docs/structure.svg)

A dependency is an #include of another folder's header or a library linked in
CMake (corvane_folder_library and target_link_libraries of the corvane_*
libraries). The rules: dsp/, vst/ and clap/ use nothing of ours, engine/ only
dsp/, core/ (the format-neutral instrument) the engine, dsp/ and the editor's
portable state, shell/ (the VST 2.4 adapter) core/, the engine, dsp/, vst/ and
the editor it creates, the editor the engine, dsp/ and vst/ (the plug-in
reaches it through the interface the instrument hands over), the LV2 plug-in
(lv2/) core/, the engine, dsp/ and the editor its UI wraps, the CLAP plug-in
(clap-plugin/) clap/, core/, the engine, dsp/ and the editor it opens,
corvane-render/ vst/, clap/ and the sound-design text of core/; no cycle; no editor,
host-window or Win32 name in engine/ or dsp/; and no plug-in format's name in
core/. The picture also lists, for each folder, the engine/ headers it
includes (one per concern), so a folder that starts using another part of the
engine shows. KNOWN lists what may still break a rule for a while: the check
fails on anything else, and on a KNOWN entry that no longer happens (take it
out of the list then).
Python's standard library only.
"""
import argparse
import collections
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PICTURE = "docs/structure.svg"
LAYERS = ["vst", "clap", "dsp", "engine", "core", "shell", "clap-plugin", "editor", "lv2",
          "corvane-render"]
ALLOWED = {
    "vst": set(),
    "clap": set(),
    "dsp": set(),
    "engine": {"dsp"},
    "core": {"engine", "dsp", "editor"},
    "shell": {"core", "engine", "dsp", "vst", "editor"},
    "clap-plugin": {"clap", "core", "engine", "dsp", "editor"},
    "editor": {"engine", "dsp", "vst"},
    "lv2": {"core", "engine", "dsp", "editor"},
    "corvane-render": {"vst", "clap", "core"},
}
LIBRARIES = {
    "corvane_vst": "vst",
    "corvane_clap": "clap",
    "corvane_dsp": "dsp",
    "corvane_engine": "engine",
    "corvane_core": "core",
    "corvane_shell": "shell",
    "corvane_clap_plugin": "clap-plugin",
    "corvane_sound_design_text": "core",
    "corvane_editor": "editor",
    "corvane_lv2_ui": "lv2",
    "corvane_lv2": "lv2",
    "corvane_render_lib": "corvane-render",
}
# Editor, host-window and Win32 names that have no place in the sound code.
# (The core's controlCallback is no such name: a function over the core that
# the editor calls and the shell fills.)
FOREIGN_NAMES = re.compile(
    r"\b(GuiControl\w*|EditorState|Colour|COLORREF|HWND|HDC|WM_[A-Z]+|windows\.h|editorWindow"
    r"|controlList|droppedFilePath|kMessageLeftButtonUp|quvGui|quvVst|AEffect)\b")
# Plug-in format names (VST 2.4's records, numbers and bases, LV2's and
# CLAP's declarations) that have no place in the format-neutral core: every
# format reaches the instrument through the same calls.
FORMAT_NAMES = re.compile(
    r"\b(AEffect\w*|AudioEffect\w*|AEffEditor|Vst[A-Z]\w*|audioMaster\w*|eff[A-Z]\w*|quvVst"
    r"|vst::\w+|LV2_\w+|LV2UI_\w+|lv2_\w+|clap_\w+|CLAP_\w+)\b")
# What still breaks a rule: (kind, from, to) for dependencies, ("names",
# folder, file) for foreign names. Nothing today.
KNOWN = set()


def folder_of(path):
    top = path.split("/")[0]
    return top if top in LAYERS else None


def tracked_sources():
    out = subprocess.check_output(["git", "ls-files", "*.cpp", "*.h"], cwd=ROOT, text=True)
    return [p for p in out.split() if folder_of(p)]


def include_edges(files):
    edges = collections.defaultdict(list)
    for path in files:
        source = folder_of(path)
        for target_header in re.findall(r'^\s*#\s*include\s+"([^"]+)"',
                                        (ROOT / path).read_text(), re.M):
            target = folder_of(target_header)
            if target and target != source:
                edges[(source, target)].append(f"{path} -> {target_header}")
    return edges


def link_edges():
    edges = collections.defaultdict(list)
    for cmake in sorted(ROOT.glob("*/CMakeLists.txt")) + [ROOT / "CMakeLists.txt"]:
        text = re.sub(r"#.*", "", cmake.read_text())
        for call in re.finditer(r"\b(corvane_folder_library|target_link_libraries)\s*\(([^)]*)\)",
                                text):
            words = call.group(2).split()
            source = LIBRARIES.get(words[0]) if words else None
            for word in words[1:]:
                target = LIBRARIES.get(word)
                if source and target and target != source:
                    edges[(source, target)].append(str(cmake.relative_to(ROOT)))
    return edges


def headers_used(files, folder):
    """For each other folder, which of folder's headers it includes."""
    used = collections.defaultdict(set)
    for path in files:
        source = folder_of(path)
        if source == folder:
            continue
        for header in re.findall(r'^\s*#\s*include\s+"([^"]+)"', (ROOT / path).read_text(), re.M):
            if folder_of(header) == folder:
                used[source].add(header.split("/", 1)[1])
    return used


def foreign_names(files):
    found = collections.defaultdict(set)
    for path in files:
        folder = folder_of(path)
        pattern = {"engine": FOREIGN_NAMES, "dsp": FOREIGN_NAMES, "core": FORMAT_NAMES}.get(folder)
        if pattern:
            for name in pattern.findall((ROOT / path).read_text()):
                found[path].add(name)
    return found


def cycles(edges):
    pairs = set(edges)
    return {tuple(sorted(p)) for p in pairs if (p[1], p[0]) in pairs}


def problems(includes, links, names):
    found = set()
    for kind, edges in (("include", includes), ("link", links)):
        for source, target in edges:
            if target not in ALLOWED[source]:
                found.add((kind, source, target))
    for a, b in cycles(set(includes) | set(links)):
        found.add(("cycle", a, b))
    for path in names:
        found.add(("names", folder_of(path), path))
    return found


def svg(includes, links, names, broken, engine_headers):
    at = {"shell": (90, 40), "corvane-render": (340, 40), "clap": (590, 40), "core": (90, 160),
          "vst": (590, 160), "engine": (90, 280), "editor": (340, 280), "dsp": (90, 400),
          "lv2": (590, 400), "clap-plugin": (340, 160)}
    # How far an edge bows from the straight line, where a straight one would
    # cross another folder's box.
    bend = {("shell", "engine"): 200, ("shell", "dsp"): 260, ("core", "dsp"): 200}
    w, h = 150, 46
    red, grey = "#c0392b", "#444"
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="760" height="640" '
           'font-family="sans-serif" font-size="13">',
           '<defs>']
    for marker, colour in (("a", grey), ("r", red)):
        out.append(f'<marker id="{marker}" viewBox="0 0 10 10" refX="10" refY="5" '
                   f'markerWidth="7" markerHeight="7" orient="auto">'
                   f'<path d="M0,0 L10,5 L0,10 z" fill="{colour}"/></marker>')
    out += ['</defs>', '<rect width="760" height="640" fill="white"/>',
            f'<text x="20" y="615" fill="{grey}">An arrow points from a folder to one it uses '
            '(includes of its headers; "link": CMake libraries). Red: against the rules.</text>',
            f'<text x="20" y="632" fill="{grey}" font-size="11">Drawn by tools/layering.py '
            '--svg docs/structure.svg, which the test command runs with --check.</text>']
    edges = collections.defaultdict(list)
    # No counts: the picture changes only when a dependency comes or goes.
    for (a, b) in includes:
        edges[(a, b)].append("includes")
    for (a, b) in links:
        edges[(a, b)].append("link")

    def centre(name):
        x, y = at[name]
        return x + w / 2, y + h / 2

    def border(name, towards):
        # Where the line from the box's centre towards a point leaves the box.
        cx, cy = centre(name)
        dx, dy = towards[0] - cx, towards[1] - cy
        t = min((w / 2) / abs(dx) if dx else 1e9, (h / 2) / abs(dy) if dy else 1e9)
        return cx + dx * t, cy + dy * t

    for (a, b), labels in sorted(edges.items()):
        bad = (("include", a, b) in broken or ("link", a, b) in broken
               or ("cycle",) + tuple(sorted((a, b))) in broken)
        (ax, ay), (bx, by) = centre(a), centre(b)
        # Opposite arrows between one pair bow to either side.
        bow = bend.get((a, b), 0) + (25 if (b, a) in edges else 0)
        length = ((bx - ax) ** 2 + (by - ay) ** 2) ** 0.5
        control = ((ax + bx) / 2 - (by - ay) / length * bow,
                   (ay + by) / 2 + (bx - ax) / length * bow)
        (x1, y1), (x2, y2) = border(a, control), border(b, control)
        colour, marker = (red, "r") if bad else (grey, "a")
        dash = ' stroke-dasharray="6,4"' if bad else ""
        out.append(f'<path d="M{x1:.0f},{y1:.0f} Q{control[0]:.0f},{control[1]:.0f} '
                   f'{x2:.0f},{y2:.0f}" fill="none" stroke="{colour}" stroke-width="1.6"{dash} '
                   f'marker-end="url(#{marker})"/>')
        lx = 0.25 * x1 + 0.5 * control[0] + 0.25 * x2
        ly = 0.25 * y1 + 0.5 * control[1] + 0.25 * y2
        out.append(f'<text x="{lx:.0f}" y="{ly + 4:.0f}" fill="{colour}" font-size="11" '
                   f'text-anchor="middle">{", ".join(labels)}</text>')
    for name, (x, y) in at.items():
        foreign = sorted({n for p, ns in names.items() if folder_of(p) == name for n in ns})
        stroke = red if foreign else "#333"
        out.append(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="6" fill="#eef2f7" '
                   f'stroke="{stroke}" stroke-width="1.5"/>')
        out.append(f'<text x="{x + w / 2}" y="{y + h / 2 + 5}" text-anchor="middle" '
                   f'font-weight="bold">{name}/</text>')
        if foreign:
            what = "plug-in format" if name == "core" else "editor and Win32"
            out.append(f'<text x="{x + w + 12}" y="{y + 49}" fill="{red}" font-size="11">'
                       f'holds {what} names:</text>')
        for row, start in enumerate(range(0, len(foreign), 3)):
            text = ", ".join(
                foreign[start:start + 3])
            out.append(f'<text x="{x + w + 12}" y="{y + 64 + 15 * row}" fill="{red}" '
                       f'font-size="11">{text}</text>')
    # Which part of the engine each folder reaches for: one header per concern,
    # so a new use of the engine shows here before it shows in review.
    y = 480
    out.append(f'<text x="30" y="{y}" font-weight="bold" font-size="12">engine/ headers included by</text>')
    for folder in sorted(engine_headers):
        headers = sorted(engine_headers[folder])
        for row, start in enumerate(range(0, len(headers), 3)):
            y += 15
            lead = f"{folder}/:" if row == 0 else ""
            out.append(f'<text x="30" y="{y}" fill="{grey}" font-size="11">{lead}</text>')
            out.append(f'<text x="110" y="{y}" fill="{grey}" font-size="11">'
                       f'{", ".join(headers[start:start + 3])}</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="exit 1 on a newly broken rule")
    parser.add_argument("--svg", metavar="FILE", help="write the picture to FILE")
    args = parser.parse_args()

    files = tracked_sources()
    includes, links, names = include_edges(files), link_edges(), foreign_names(files)
    broken = problems(includes, links, names)
    engine_headers = headers_used(files, "engine")
    for (a, b), why in sorted(includes.items()):
        print(f"{a} -> {b}: {len(why)} includes")
    for (a, b), why in sorted(links.items()):
        print(f"{a} -> {b}: linked in {', '.join(sorted(set(why)))}")
    for folder, headers in sorted(engine_headers.items()):
        print(f"{folder} includes of engine/: {', '.join(sorted(headers))}")
    for item in sorted(broken):
        state = "still to mend" if item in KNOWN else "AGAINST THE RULES"
        detail = ""
        if item[0] == "include":
            detail = ": " + "; ".join(includes[item[1:]][:3])
        elif item[0] == "names":
            detail = ": " + ", ".join(sorted(names[item[2]]))
        print(f"{state}: {item[0]} {item[1]} -> {item[2]}{detail}")
    gone = KNOWN - broken
    for item in sorted(gone):
        print(f"mended, take it out of KNOWN in tools/layering.py: {' '.join(item)}")
    picture = svg(includes, links, names, broken, engine_headers)
    if args.svg:
        Path(args.svg).write_text(picture)
    stale = args.check and (ROOT / PICTURE).read_text() != picture
    if stale:
        print(f"{PICTURE} is out of date: tools/layering.py --svg {PICTURE} draws it again")
    if args.check and (broken - KNOWN or gone or stale):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
