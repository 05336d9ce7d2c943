#!/usr/bin/env python3
"""Round trips through the MusicXML export, judged by MuseScore 3.

usage: export_rates.py BUILD_DIR [SCORE.musicxml | SONG.jly ...]

For each MusicXML score: `tindral-cli import` makes a jianpu-ly song of it, `tindral-cli
musicxml` writes that song back as MusicXML, and MuseScore 3 plays both scores: the rate of the
original's notes that the round trip keeps (key, onset within 20 ms). For each score, and for
each jianpu-ly song given (or the shared samples), also the rate of the notes of our MIDI
export that MuseScore plays from our MusicXML: within 20 ms, and exactly (onset within 2 ms,
same velocity). With no arguments: MuseScore's demos (musescore3-common) turned into MusicXML by
mscore3, the scores of bench/musicxml/corpus and the jianpu-ly samples ($TINDRAL_JLY_SAMPLES, else
../shared/jly-samples beside the project).
Skips (exit 0) when mscore3 is missing.
"""
import glob, os, shutil, subprocess, sys, tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from import_rates import midi_notes, matched  # noqa: E402

EXACT_MS = 2.0


def notes_with_velocity(path):
    """(ms, key, velocity) of every note on, as midi_notes reads them."""
    return midi_notes(path, velocity=True)


def exact(ours, theirs):
    """Notes of ours that theirs plays at the same key and velocity within EXACT_MS."""
    left = list(theirs)
    hits = 0
    for onset, key, velocity in ours:
        for j, (o, k, v) in enumerate(left):
            if k == key and v == velocity and abs(o - onset) <= EXACT_MS:
                hits += 1
                del left[j]
                break
    return hits


def run(args, **kw):
    return subprocess.run(args, capture_output=True, timeout=600, **kw)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = sys.argv[1]
    cli = os.path.join(build, 'tools', 'tindral-cli')
    mscore = shutil.which('mscore3')
    if not mscore:
        print('mscore3 not found: skipped')
        return 0
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
    work = tempfile.mkdtemp(prefix='export-rates-')
    here = os.path.dirname(os.path.abspath(__file__))
    inputs = sys.argv[2:]
    if not inputs:
        inputs = sorted(glob.glob(os.path.join(here, 'corpus', '*.musicxml')))
        for demo in sorted(glob.glob('/usr/share/mscore3*/demos/*.msc[xz]')):
            out = os.path.join(work, os.path.splitext(os.path.basename(demo))[0] + '.musicxml')
            run([mscore, '-o', out, demo], env=env)
            if os.path.exists(out):
                inputs.append(out)
        samples = os.environ.get('TINDRAL_JLY_SAMPLES', os.path.join(here, '..', '..', '..', 'shared', 'jly-samples'))
        inputs += sorted(glob.glob(os.path.join(samples, '*.jly')))

    def mscore_notes(score, name):
        mid = os.path.join(work, name + '.mid')
        run([mscore, '-o', mid, score], env=env)
        return notes_with_velocity(mid) if os.path.exists(mid) else []

    totals = {'kept': [0, 0], 'near': [0, 0], 'exact': [0, 0]}
    print('%-30s %7s %8s %9s %9s' % ('score', 'notes', 'kept', 'ours~20', 'ours=2'))
    for n, score in enumerate(inputs):
        name = '%03d-%s' % (n, os.path.splitext(os.path.basename(score))[0])
        kept = None
        if score.endswith('.jly'):
            rows = [score]
        else:
            folder = os.path.join(work, name)
            r = run([cli, 'import', '-o', folder, score])
            songs = glob.glob(os.path.join(folder, '*.tindral'))
            if r.returncode != 0 or not songs:
                print('%-30s import failed' % os.path.basename(score)[:30])
                continue
            rows = [songs[0]]
        back = os.path.join(work, name + '.back.musicxml')
        ours_mid = os.path.join(work, name + '.ours.mid')
        if run([cli, 'musicxml', '-o', back] + rows).returncode != 0 or \
           run([cli, 'midi', '-o', ours_mid] + rows).returncode != 0:
            print('%-30s export failed' % os.path.basename(score)[:30])
            continue
        theirs_back = mscore_notes(back, name + '.back')
        ours = notes_with_velocity(ours_mid)
        if not score.endswith('.jly'):
            original = mscore_notes(score, name + '.original')
            if original:
                hits = matched([(o, k) for o, k, _ in original], [(o, k) for o, k, _ in theirs_back])
                totals['kept'][0] += hits
                totals['kept'][1] += len(original)
                kept = 100.0 * hits / len(original)
        near = matched([(o, k) for o, k, _ in ours], [(o, k) for o, k, _ in theirs_back]) if ours else 0
        same = exact(ours, theirs_back) if ours else 0
        totals['near'][0] += near
        totals['near'][1] += len(ours)
        totals['exact'][0] += same
        totals['exact'][1] += len(ours)
        rate = lambda a, b: '%8.1f%%' % (100.0 * a / b) if b else '       -'
        print('%-30s %7d %s %s %s' % (os.path.basename(score)[:30], len(ours),
                                      '%7.1f%%' % kept if kept is not None else '       -',
                                      rate(near, len(ours)), rate(same, len(ours))))
    t = totals
    print('%-30s %7d %s %s %s' % ('overall', t['near'][1],
                                  '%7.1f%%' % (100.0 * t['kept'][0] / t['kept'][1]) if t['kept'][1] else '       -',
                                  '%8.1f%%' % (100.0 * t['near'][0] / max(t['near'][1], 1)),
                                  '%8.1f%%' % (100.0 * t['exact'][0] / max(t['exact'][1], 1))))
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
