#!/usr/bin/env python3
"""Match rates of the MusicXML imports against MuseScore 3's MIDI of the same scores.

usage: import_rates.py BUILD_DIR [SCORE.musicxml ...]

With no scores, MuseScore's own demos (musescore3-common) are turned into MusicXML by mscore3,
beside the scores of bench/musicxml/corpus. For each score: MuseScore's MIDI is the judge; a
note matches when one of ours has its key and an onset within 20 ms (each used once). Prints
the rate of the classic import and of the jianpu-ly import per score and overall. Skips (exit 0)
when mscore3 is missing.
"""
import glob, os, shutil, struct, subprocess, sys, tempfile

TOLERANCE_MS = 20.0


def midi_notes(path):
    data = open(path, 'rb').read()
    if data[:4] != b'MThd':
        return []
    division = struct.unpack('>H', data[12:14])[0]
    pos, events = 14, []
    while pos < len(data):
        kind, size = data[pos:pos + 4], struct.unpack('>I', data[pos + 4:pos + 8])[0]
        track, pos = data[pos + 8:pos + 8 + size], pos + 8 + size
        if kind != b'MTrk':
            continue
        i, tick, status = 0, 0, 0
        while i < len(track):
            delta = 0
            while True:
                b = track[i]; i += 1
                delta = (delta << 7) | (b & 0x7f)
                if b < 0x80:
                    break
            tick += delta
            b = track[i]
            if b >= 0x80:
                status = b; i += 1
            if status == 0xff:
                meta = track[i]; i += 1
                length = 0
                while True:
                    c = track[i]; i += 1
                    length = (length << 7) | (c & 0x7f)
                    if c < 0x80:
                        break
                if meta == 0x51:
                    events.append((tick, 0, 'tempo', int.from_bytes(track[i:i + 3], 'big')))
                i += length
            elif status in (0xf0, 0xf7):
                length = 0
                while True:
                    c = track[i]; i += 1
                    length = (length << 7) | (c & 0x7f)
                    if c < 0x80:
                        break
                i += length
            else:
                hi = status & 0xf0
                n = 1 if hi in (0xc0, 0xd0) else 2
                args = track[i:i + n]; i += n
                if hi == 0x90 and args[1] > 0:
                    events.append((tick, 1, 'on', args[0]))
    events.sort(key=lambda e: (e[0], e[1]))
    tempo, last_tick, ms, notes = 500000, 0, 0.0, []
    for tick, _, what, value in events:
        ms += (tick - last_tick) * tempo / division / 1000.0
        last_tick = tick
        if what == 'tempo':
            tempo = value
        else:
            notes.append((ms, value))
    return notes


def ours(build, mode, score):
    program = os.path.join(build, 'bench', 'musicxml', 'bench_import_notes')
    r = subprocess.run([program, mode, score], capture_output=True, text=True)
    notes = []
    for line in r.stdout.splitlines():
        f = line.split()
        notes.append((float(f[0]), int(f[1])))
    return notes


def matched(theirs, mine):
    by_key = {}
    for onset, key in mine:
        by_key.setdefault(key, []).append(onset)
    for v in by_key.values():
        v.sort()
    used = {k: [False] * len(v) for k, v in by_key.items()}
    hits = 0
    for onset, key in theirs:
        cands = by_key.get(key, [])
        best, best_d = -1, TOLERANCE_MS + 1e-9
        for j, o in enumerate(cands):
            if used[key][j]:
                continue
            d = abs(o - onset)
            if d <= best_d:
                best, best_d = j, d
            if o > onset + TOLERANCE_MS:
                break
        if best >= 0:
            used[key][best] = True
            hits += 1
    return hits


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = sys.argv[1]
    mscore = shutil.which('mscore3')
    if not mscore:
        print('mscore3 not found: skipped')
        return 0
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
    work = tempfile.mkdtemp(prefix='import-rates-')
    scores = sys.argv[2:]
    if not scores:
        here = os.path.dirname(os.path.abspath(__file__))
        scores = sorted(glob.glob(os.path.join(here, 'corpus', '*.musicxml')))
        for demo in sorted(glob.glob('/usr/share/mscore3*/demos/*.msc[xz]')):
            out = os.path.join(work, os.path.splitext(os.path.basename(demo))[0] + '.musicxml')
            subprocess.run([mscore, '-o', out, demo], env=env, capture_output=True, timeout=300)
            if os.path.exists(out):
                scores.append(out)
    total = {'classic': [0, 0], 'jly': [0, 0]}
    print('%-28s %7s %9s %9s' % ('score', 'notes', 'classic', 'jly'))
    for score in scores:
        mid = os.path.join(work, os.path.basename(score) + '.mid')
        subprocess.run([mscore, '-o', mid, score], env=env, capture_output=True, timeout=300)
        theirs = midi_notes(mid) if os.path.exists(mid) else []
        if not theirs:
            print('%-28s no MIDI from mscore3' % os.path.basename(score)[:28])
            continue
        rates = []
        for mode in ('classic', 'jly'):
            hits = matched(theirs, ours(build, mode, score))
            total[mode][0] += hits
            total[mode][1] += len(theirs)
            rates.append(100.0 * hits / len(theirs))
        print('%-28s %7d %8.1f%% %8.1f%%' % (os.path.basename(score)[:28], len(theirs), rates[0], rates[1]))
    if total['jly'][1]:
        print('%-28s %7d %8.1f%% %8.1f%%' % ('overall', total['jly'][1], 100.0 * total['classic'][0] / total['classic'][1],
                                           100.0 * total['jly'][0] / total['jly'][1]))
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
