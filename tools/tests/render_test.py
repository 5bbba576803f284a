#!/usr/bin/env python3
"""Runs telvo on the bundled sample, tracks the run with telvo-eval and renders series.svg
with rsvg-convert; the picture must be self-contained, not blank, show all three panels, and
equal the committed picture that the README shows. The sample's picture and that of a hostile
run (a lineage that merges away and carries on, one that lives one snapshot, sizes from 5 to
6,000, a title far too long) are rendered once more on a transparent margin around the
canvas, which must stay empty: nothing is drawn off the canvas. Exits 77 (skipped) without
rsvg-convert."""

import argparse
import glob
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIP = 77


def decode_png(data):
    """Width, height and rows of RGB(A) pixels of an 8-bit truecolour PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at = 8
    idat = b""
    width = height = depth = colour = None
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    assert depth == 8 and colour in (2, 6), f"unexpected PNG format {depth} {colour}"
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + predictor) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


MARGIN = 200
# The margin check renders at half size: four times fewer pixels to decode, while a stroke
# of one pixel still leaves some ink.
ZOOM = 0.5


def ink_outside_the_canvas(rsvg, svg_path, work):
    """Renders the picture with a transparent margin around its canvas and returns the
    pixels drawn in that margin, as (x, y) relative to the canvas."""
    with open(svg_path, encoding="utf-8") as f:
        svg = f.read()
    canvas = re.compile(r'width="([\d.]+)" height="([\d.]+)" viewBox="0 0 [\d.]+ [\d.]+"')
    match = canvas.search(svg)
    assert match, "no canvas size in the picture"
    width, height = float(match.group(1)), float(match.group(2))
    padded = canvas.sub(f'width="{width + 2 * MARGIN}" height="{height + 2 * MARGIN}" '
                        f'viewBox="{-MARGIN} {-MARGIN} {width + 2 * MARGIN} {height + 2 * MARGIN}"',
                        svg, count=1)
    padded_path = os.path.join(work, "padded.svg")
    with open(padded_path, "w", encoding="utf-8") as f:
        f.write(padded)
    png_path = os.path.join(work, "padded.png")
    run([rsvg, f"--zoom={ZOOM}", "-o", png_path, padded_path], work)
    with open(png_path, "rb") as f:
        png_width, _, channels, rows = decode_png(f.read())
    assert channels == 4, "the margin must stay transparent"
    # The pixels the canvas touches, one more where its edge falls inside a pixel.
    margin, right, bottom = MARGIN * ZOOM, (MARGIN + width) * ZOOM, (MARGIN + height) * ZOOM
    inked = []
    for y, row in enumerate(rows):
        for x in range(png_width):
            inside = margin <= x < math.ceil(right) and margin <= y < math.ceil(bottom)
            if not inside and row[x * 4 + 3] != 0:
                inked.append((x / ZOOM - MARGIN, y / ZOOM - MARGIN))
    return inked


def write_hostile_run(folder):
    """Four snapshots whose community files hold: a lineage of 6,000 members throughout;
    two of ten members that merge at snapshot 2, one of them carrying on in another
    community to the last snapshot; one that lives at snapshot 1 only."""
    def members(a, b):
        return list(range(a, b + 1))
    big, two, three, once = (members(1, 6000), members(7001, 7010), members(8001, 8010),
                             members(9001, 9005))
    merged = two + members(8001, 8008)
    rest = members(8005, 8010) + members(8020, 8023)
    snapshots = [[big, two, three], [big, two, three, once], [big, merged, rest],
                 [big, merged, rest]]
    with open(os.path.join(folder, "h_0.txt"), "w") as f:
        f.write("1 2\n2 3\n1 3\n")
    for t, cover in enumerate(snapshots):
        if t > 0:
            open(os.path.join(folder, f"h_{t}.txt"), "w").close()
        with open(os.path.join(folder, f"h_{t}_CID_TELVO_70.txt"), "w") as f:
            f.write("".join(" ".join(map(str, c)) + " \n" for c in cover))


def run(command, cwd, stdout=None):
    result = subprocess.run(command, cwd=cwd, stdout=stdout or subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({result.returncode}): {result.stderr}")
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--telvo", required=True)
    parser.add_argument("--eval", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--committed", required=True)
    args = parser.parse_args()

    rsvg = shutil.which("rsvg-convert")
    if rsvg is None:
        print("SKIP: rsvg-convert (Debian librsvg2-bin) is missing; tools/tests/ensure-rsvg "
              "installs it when run as root")
        return SKIP

    work = tempfile.mkdtemp(prefix="telvo-eval-render-")
    try:
        for path in glob.glob(os.path.join(args.examples, "sample_*")):
            shutil.copy(path, work)
        with open(os.path.join(work, "log.txt"), "w") as log:
            run([args.telvo, "sample_0.txt", "4", "0.7"], work, stdout=log)
        run([args.eval, "track", "sample_0.txt", "4", "0.7", "--log", "log.txt", "--out",
             "track"], work)
        svg_path = os.path.join(work, "track", "series.svg")
        with open(svg_path, encoding="utf-8") as f:
            svg = f.read()
        for external in ("<script", "<image", "<foreignObject", "href", "@import", "url("):
            assert external not in svg, f"series.svg is not self-contained: {external}"
        with open(args.committed, encoding="utf-8") as f:
            assert f.read() == svg, (f"{args.committed} is not what track draws for the "
                                     f"sample; copy {svg_path} over it")

        png_path = os.path.join(work, "series.png")
        run([rsvg, "--background-color=white", "-o", png_path, svg_path], work)
        with open(png_path, "rb") as f:
            width, height, channels, rows = decode_png(f.read())
        assert width >= 600 and height >= 600, f"picture of {width} x {height}"
        colours = set()
        inked = [0, 0, 0]  # pixels that are not white in each third of the height
        for y, row in enumerate(rows):
            for x in range(0, width * channels, channels):
                pixel = row[x:x + 3]
                colours.add(pixel)
                if min(pixel) < 235:
                    inked[3 * y // height] += 1
        third = width * height / 3
        for i, count in enumerate(inked):
            share = count / third
            assert 0.01 < share < 0.9, f"third {i + 1} of the picture is {share:.1%} inked"
        assert len(colours) >= 12, f"only {len(colours)} colours"

        # Nothing off the canvas, on the sample and on the hostile run.
        write_hostile_run(work)
        run([args.eval, "track", "h", "3", "0.7", "--out", "hostile", "--title",
             "telvo " + "/a/very/long/folder" * 12 + "/h_0.txt 3 0.7"], work)
        for picture in (svg_path, os.path.join(work, "hostile", "series.svg")):
            off = ink_outside_the_canvas(rsvg, picture, work)
            assert not off, f"{picture}: {len(off)} pixels drawn off the canvas, e.g. {off[:5]}"

        # The README's example: planted events against the tracked ones, and the scores.
        table = run([args.eval, "events", "track/events.tsv", "sample_events.tsv"], work).stdout
        assert table.count("\n") == 9 and table.startswith("event\tfound\tplanted"), table
        series = run([args.eval, "score-series", "sample_0.txt", "4", "0.7", "sample"],
                     work).stdout
        assert series.count("\n") == 6, series
        print(f"series.svg: {width} x {height}, {len(colours)} colours, inked "
              + ", ".join(f"{c / third:.1%}" for c in inked))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
