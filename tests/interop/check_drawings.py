#!/usr/bin/env python3
"""The pictures, sheet names and views of every drawing that
write_drawings.py wrote, as the command-line host prints them, against the
writer's expectations (the reader API has no slot for them).

usage: check_drawings.py <qmdl-info> <documents folder>
"""

import os
import re
import subprocess
import sys

PRINTED = re.compile(r'^(pictures: |  sheet \d+ |  view \d+: )')


def expected(folder):
    """drawing -> the lines the host must print, for the drawings that read."""
    documents = {}
    current = None
    with open(os.path.join(folder, 'drawing_expectations.txt')) as fh:
        for line in fh:
            words = line.split()
            if words and words[0] == 'drawing':
                current = words[1] if words[2] == '0' and words[1].endswith('.kvtdrw') else None
                if current:
                    documents[current] = []
            elif current and words and words[0] == 'info':
                documents[current].append(line.rstrip('\n')[len('info '):])
    return documents


def main():
    tool, folder = sys.argv[1], sys.argv[2]
    documents = expected(folder)
    failed = 0
    for name, want in sorted(documents.items()):
        out = subprocess.run([tool, os.path.join(folder, name)], capture_output=True, text=True).stdout
        got = [l for l in out.splitlines() if PRINTED.match(l)]
        if got != want:
            failed += 1
            print('%s:\n  expected %r\n  printed  %r' % (name, want, got))
    print('%d drawings, %d differ' % (len(documents), failed))
    return 1 if failed or len(documents) < 10 else 0


if __name__ == '__main__':
    sys.exit(main())
