#!/usr/bin/env python3
"""Match rates of the MusicXML imports against MuseScore 3's MIDI of the same scores.

usage: import_rates.py BUILD_DIR [SCORE.musicxml ...]

With no scores, MuseScore's own demos (musescore3-common) are turned into MusicXML by mscore3,
beside the scores of bench/musicxml/corpus. For each score: MuseScore's MIDI is the judge; a
note matches when one of ours has its key and an onset within 20 ms (each used once). Prints
the rate of the classic import and of the jianpu-ly import per score and overall. Skips (exit 0)
when mscore3 is missing.
"""
import glob, os, shutil, subprocess, sys, tempfile

TOLERANCE_MS = 20.0


def midi_notes(path, velocity=False):
    """(ms, key) of every note on of a MIDI file, in time order; (ms, key, velocity) with
    `velocity`. Read through midicsv (Debian's midicsv), its tempo map followed."""
    try:
        out = subprocess.run(['midicsv', path], capture_output=True, text=True, errors='replace',
                             check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return []
    division, tempos, ons = 480, [], []
    for line in out.splitlines():
        p = [x.strip() for x in line.split(',')]
        if len(p) < 3:
            continue
        tick, kind = int(p[1]), p[2]
        if kind == 'Header':
            division = int(p[5])
        elif kind == 'Tempo':
            tempos.append((tick, int(p[3])))
        elif kind == 'Note_on_c' and int(p[5]) > 0:
            ons.append((tick, int(p[4]), int(p[5])))
    tempos.sort()
    ons.sort(key=lambda n: n[0])
    notes, t, tempo, last_tick, ms = [], 0, 500000, 0, 0.0
    for tick, key, vel in ons:
        while t < len(tempos) and tempos[t][0] <= tick:
            ms += (tempos[t][0] - last_tick) * tempo / division / 1000.0
            last_tick, tempo = tempos[t][0], tempos[t][1]
            t += 1
        at = ms + (tick - last_tick) * tempo / division / 1000.0
        notes.append((at, key, vel) if velocity else (at, key))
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
