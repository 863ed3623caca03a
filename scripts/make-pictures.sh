#!/usr/bin/env bash
# Makes the README's pictures with gluvane-render:
#   docs/materials.png  the three materials along the same path, top to bottom
#   docs/peel.png       frames of a peel animation, left to right
# Each frame is rendered to PNG and laid on a striped background (so that clear
# tape shows as clear) by a small montage step in python3's standard library.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${GLUVANE_BUILD_DIR:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Set-up and build, then the renderer itself
bash "$root/scripts/render.sh" --list-params >/dev/null
render() { "$build/src/gluvane-render" -q "$@"; }

# Three materials along one path
path='M 60 190 C 300 20 560 250 780 120 S 1080 60 1140 140'
for material in paper plastic duct; do
  render --size 1200x260 --path "$path" --material "$material" --set width=80 \
    -o "$work/material-$material.png"
done

# A peel: the tape laid along the path from frame 0 to frame 24
peel=(--size 400x200 --path 'M 30 150 C 130 20 270 200 370 60' --set width=48
  --set peel_end=0@0 --set peel_end=100@24)
frames=(4 9 14 19 24)
for frame in "${frames[@]}"; do
  render "${peel[@]}" --frames "$frame" -o "$work/peel-$frame.png"
done

mkdir -p "$root/docs"
python3 - "$work" "$root/docs" "${frames[@]}" <<'EOF'
import struct, sys, zlib

def read_png(path):
    """An 8-bit RGBA PNG as rows of straight RGBA bytes."""
    data = open(path, 'rb').read()
    pos, idat, width, height = 8, b'', 0, 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and colour == 6, path + ': not 8-bit RGBA'
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, rows

def montage(names, columns, gap, background, out):
    """The frames in a grid on a striped background, as an RGB PNG."""
    frames = [read_png(n) for n in names]
    w, h = frames[0][0], frames[0][1]
    lines = (len(frames) + columns - 1) // columns
    width, height = columns * w + (columns + 1) * gap, lines * h + (lines + 1) * gap
    # Diagonal stripes on the background, so that clear tape shows what lies under it
    stripe = tuple(min(255, c + 46) for c in background)
    canvas = [bytearray(b''.join(bytes(stripe if (x + y) % 64 < 20 else background)
                                 for x in range(width))) for y in range(height)]
    for k, (_, _, rows) in enumerate(frames):
        x0, y0 = gap + (k % columns) * (w + gap), gap + (k // columns) * (h + gap)
        for y, row in enumerate(rows):
            target = canvas[y0 + y]
            for x in range(w):
                r, g, b, a = row[4 * x:4 * x + 4]
                for c, v in enumerate((r, g, b)):
                    t = 3 * (x0 + x) + c
                    target[t] = (v * a + target[t] * (255 - a) + 127) // 255
    chunk = lambda kind, body: (struct.pack('>I', len(body)) + kind + body +
                                struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff))
    raw = b''.join(b'\0' + bytes(line) for line in canvas)
    with open(out, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

work, docs, frames = sys.argv[1], sys.argv[2], sys.argv[3:]
background = (92, 98, 108)
montage([f'{work}/material-{m}.png' for m in ('paper', 'plastic', 'duct')], 1, 16, background,
        f'{docs}/materials.png')
montage([f'{work}/peel-{f}.png' for f in frames], len(frames), 12, background, f'{docs}/peel.png')
EOF
echo "wrote $root/docs/materials.png and $root/docs/peel.png"
