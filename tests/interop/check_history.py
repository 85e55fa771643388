#!/usr/bin/env python3
"""The save history, the versions and the box of every document that
write_documents.py wrote, as the command-line host prints them, against the
writer's expectations (the reader API has no slot for them).

usage: check_history.py <qmdl-info> <documents folder> narrow|wide
(the documents whose arrays hold 4-byte elements, or those with points and
u, v pairs)
"""

import os
import re
import subprocess
import sys
import time


def expected(folder):
    """document -> [file version, display-list version, saves, code, pictures]."""
    documents = {}
    futures = set()
    disputed = set()
    current = None
    with open(os.path.join(folder, 'expectations.txt')) as fh:
        for line in fh:
            words = line.split()
            if words and words[0] == 'document':
                current = words[1]
            elif words and words[0] == 'history':
                fv, dl, n, code = (int(w) for w in words[1:5])
                saves = [tuple(int(x) for x in w.split(':')) for w in words[5:]]
                assert len(saves) == n
                documents[current] = [fv, dl, saves, code, 0]
            elif words and words[0] == 'disputed':
                disputed.add(current)
            elif words and words[0] == 'future':
                futures.add(current)
            elif words and words[0] == 'pictures':
                documents[current][4] = int(words[1])
    for name in futures:
        documents[name].append('future')
    for name in disputed:
        del documents[name]
    return documents


def check(tool, folder, name, want):
    fv, dl, saves, code, pictures = want[:5]
    out = subprocess.run([tool, os.path.join(folder, name)], capture_output=True, text=True).stdout
    if 'future' in want:
        # The command-line host keeps the default callbacks: it declines.
        if 'result: 2 QMXDLReader_FileLoad_FutureVersionRefused' in out.splitlines():
            return True
        print('%s: expected the result 2' % name)
        return False
    lines = [
        'result: 0 QMXDLReader_FileLoad_OK',
        'file version: %d' % fv,
        'display-list version: %d' % dl,
        'save history: %d saves, history code %d' % (len(saves), code),
        'box: low (0, 0, -1), high (3, 1.75, 1)',
        'pictures: %d' % pictures,
    ]
    for i, (version, stamp, date_code) in enumerate(saves):
        when = time.strftime('%Y-%m-%d %H:%M:%S', time.gmtime(stamp))
        lines.append('  save %d: version %d, %s UTC, date code %d (year %d, day %d)' % (
            i + 1, version, when, date_code, date_code // 1000, date_code % 1000))
    printed = out.splitlines()
    missing = [l for l in lines if l not in printed]
    for l in missing:
        print('%s: expected the line %r' % (name, l))
    saves_printed = [l for l in printed if re.match(r'  save \d+:', l)]
    if len(saves_printed) != len(saves):
        print('%s: %d saves printed, %d expected' % (name, len(saves_printed), len(saves)))
        return False
    return not missing


def main():
    tool, folder, arrays = sys.argv[1:4]
    documents = {n: w for n, w in expected(folder).items() if ('-wide-' in n) == (arrays == 'wide')}
    failures = [n for n, want in sorted(documents.items()) if not check(tool, folder, n, want)]
    print('%d documents checked, %d failed' % (len(documents), len(failures)))
    return 1 if failures or not documents else 0


if __name__ == '__main__':
    sys.exit(main())
