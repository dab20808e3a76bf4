# -*- coding: utf-8 -*-
# Copyright: Refloq developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)
"""A stand-in for refloq-cli in the unit tests: it records each call (its
arguments and standard input) and answers as the test's play says.

FAKE_REFLOQ_PLAY names a JSON file: {"COMMAND": {"stdout": [object or
text, ...], "stderr": [text, ...], "rc": N, "report": object,
"until_sigterm": bool, "kill_self": bool}, ...} by subcommand
(`update`, `update --dry-run` as "dry-run", `inventory`, `history`); a
list instead of one such object answers the first call with its first
item, the second with the next, and every later call with the last.
FAKE_REFLOQ_LOG names the file each call is appended to, one JSON line."""

from __future__ import absolute_import, division, print_function

import json
import os
import signal
import sys
import time

__metaclass__ = type


def _command(argv):
    words = [a for a in argv if not a.startswith('-')]
    command = words[0] if words else ''
    if command == 'update' and '--dry-run' in argv:
        command = 'dry-run'
    return command


def main():
    argv = sys.argv[1:]
    if argv == ['--version']:
        print('refloq-cli 0.0-test')
        return 0
    stdin = sys.stdin.read()
    with open(os.environ['FAKE_REFLOQ_LOG'], 'a') as log:
        log.write(json.dumps(dict(argv=argv, stdin=stdin)) + '\n')
    with open(os.environ['FAKE_REFLOQ_PLAY']) as handle:
        play = json.load(handle)
    command = _command(argv)
    act = play.get(command, {})
    if isinstance(act, list):
        earlier = sum(1 for line in open(os.environ['FAKE_REFLOQ_LOG'])
                      if _command(json.loads(line)['argv']) == command)
        act = act[min(earlier, len(act)) - 1] if act else {}

    stopped = []
    if act.get('until_sigterm'):
        signal.signal(signal.SIGTERM, lambda *_: stopped.append(True))
        print(json.dumps(dict(address='127.0.0.2', text='started')))
        sys.stdout.flush()
        while not stopped:
            time.sleep(0.05)
        act = act.get('after_sigterm', {})

    report = act.get('report')
    if report is not None and '--report' in argv:
        with open(argv[argv.index('--report') + 1], 'w') as handle:
            json.dump(report, handle)
    for line in act.get('stdout', []):
        print(line if isinstance(line, str) else json.dumps(line))
    for line in act.get('stderr', []):
        print(line, file=sys.stderr)
    sys.stdout.flush()
    if act.get('kill_self'):
        os.kill(os.getpid(), signal.SIGKILL)
    return act.get('rc', 0)


if __name__ == '__main__':
    sys.exit(main())
