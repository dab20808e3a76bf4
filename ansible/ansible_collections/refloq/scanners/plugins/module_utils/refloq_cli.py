# -*- coding: utf-8 -*-
# Copyright: Refloq developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)
"""What the refloq.scanners modules share: finding and checking refloq-cli,
building its argument list, feeding the password on standard input,
reading its JSON lines and report, stopping it with SIGTERM before a
time limit, and judging a run by the outcome of each scanner."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import re
import signal
import subprocess
import time

CLI_NAME = 'refloq-cli'

# Exit codes of refloq-cli: 0 all done, 1 a scanner failed or refused,
# 2 wrong usage or bad input.
EXIT_OK = 0
EXIT_SCANNER = 1
EXIT_USAGE = 2

# The outcomes of a report's scanners.  `updated` changes a scanner;
# `current` (already at the expected version), `would-update` (a dry run)
# and `refused` (the downgrade guard: the scanner keeps its firmware, which
# is not a failure) leave it as it was; the rest fail the task.
CHANGED_OUTCOMES = frozenset(['updated'])
GOOD_OUTCOMES = frozenset(['updated', 'current', 'would-update', 'refused'])
KNOWN_OUTCOMES = ('updated', 'current', 'would-update', 'refused', 'failed',
                  'cancelled', 'not-started', 'skipped')

VERSION_RE = re.compile(r'^[0-9]{1,5}\.[0-9]{2,5}$')
SHA256_RE = re.compile(r'^[0-9A-Fa-f]{64}$')

# The options every module takes (see the doc fragment refloq_cli).
CLI_OPTIONS = dict(
    cli_path=dict(type='path'),
)
# The options of the modules that talk to scanners (doc fragment
# refloq_cli.scanners).
SCANNER_OPTIONS = dict(
    addresses=dict(type='list', elements='str', default=[]),
    addresses_file=dict(type='path'),
    usb=dict(type='bool', default=False),
    password=dict(type='str', no_log=True),
)


class CliRun(object):
    """One run of refloq-cli: exit code, lines and what was read from them."""

    def __init__(self, argv, rc, stdout, stderr, stopped=False,
                 still_running=False):
        self.argv = argv
        self.rc = rc
        self.stdout_lines = stdout.splitlines()
        self.stderr_lines = stderr.splitlines()
        # Set when the run was asked to stop (SIGTERM) at its time limit.
        self.stopped = stopped
        # Set when it had not ended within the grace after SIGTERM.
        self.still_running = still_running
        self.objects = []
        self.unparsed = []
        for line in self.stdout_lines:
            parsed = parse_json_line(line)
            if parsed is None:
                if line.strip():
                    self.unparsed.append(line)
            else:
                self.objects.append(parsed)

    def error(self):
        """The `{"error", "message"}` object of a run that could not start."""
        for item in self.objects:
            if 'error' in item:
                return item
        return None

    def closing_line(self):
        """update's closing line: `{"message", "succeeded", "scanners"}`."""
        for item in reversed(self.objects):
            if 'succeeded' in item and 'message' in item:
                return item
        return None

    def messages(self):
        return [item['message'] for item in self.objects
                if 'message' in item and 'error' not in item]


def parse_json_line(line):
    """The JSON object on a line, or None for anything else."""
    line = line.strip()
    if not line.startswith('{'):
        return None
    try:
        value = json.loads(line)
    except ValueError:
        return None
    return value if isinstance(value, dict) else None


def find_cli(module, cli_path=None):
    """The path of refloq-cli: the one named, else the one on PATH; it must
    be an executable file that answers --version.  Fails the module
    otherwise."""
    if cli_path:
        path = cli_path
        if not os.path.isfile(path) or not os.access(path, os.X_OK):
            module.fail_json(msg='%s is not an executable file' % path)
    else:
        path = module.get_bin_path(CLI_NAME, required=False)
        if not path:
            module.fail_json(
                msg='%s was not found on PATH; install it or give cli_path'
                % CLI_NAME)
    rc, out, err = module.run_command([path, '--version'])
    if rc != 0:
        module.fail_json(
            msg='%s --version failed with exit code %d' % (path, rc),
            stderr_lines=err.splitlines(), rc=rc)
    return path


def check_common_params(module, require_target=True):
    """Checks the addressing options; fails the module on a bad one."""
    params = module.params
    addresses_file = params.get('addresses_file')
    if addresses_file == '-':
        module.fail_json(
            msg='addresses_file must be a file: standard input carries the '
                'password')
    if (require_target and not params.get('addresses') and not addresses_file
            and not params.get('usb')
            and not params.get('retry_failed_from')):
        module.fail_json(
            msg='name the scanners: addresses, addresses_file, usb or '
                'retry_failed_from')
    expected = params.get('expected_version')
    if expected is not None and not VERSION_RE.match(expected):
        module.fail_json(
            msg='expected_version must be a version as inventory prints it, '
                'such as 2.31, not %r' % expected)
    sha = params.get('package_sha256')
    if sha is not None and not SHA256_RE.match(sha):
        module.fail_json(
            msg='package_sha256 must be 64 hexadecimal characters')


def target_args(params):
    """The scanners of a command: `--addresses FILE`, then the addresses,
    then "USB"."""
    argv = []
    if params.get('addresses_file'):
        argv += ['--addresses', params['addresses_file']]
    argv += list(params.get('addresses') or [])
    if params.get('usb'):
        argv.append('USB')
    return argv


def password_input(params):
    """The standard input that carries the password (its first line), and
    the option that reads it; nothing when no password is given."""
    password = params.get('password')
    if password is None:
        return None, []
    return password + '\n', ['--password-stdin']


def run_cli(argv, stdin_text=None, stop_after=None, stop_grace=None,
            environ_update=None):
    """Runs refloq-cli with `stdin_text` on standard input (closed at once
    when None: the program never waits for a terminal).

    With `stop_after` (seconds), a run still going then gets SIGTERM: no
    more jobs start, jobs before their image stop and unlock, an image
    already on its way goes to its end.  The run is then given `stop_grace`
    seconds (None: as long as it takes) and never killed, so no image is
    cut; one still running after that is left to finish on its own and the
    result says so."""
    env = None
    if environ_update:
        env = dict(os.environ)
        env.update(environ_update)
    process = subprocess.Popen(
        argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
        stderr=subprocess.PIPE, env=env)
    data = stdin_text.encode('utf-8') if stdin_text is not None else b''
    stopped = False
    still_running = False
    try:
        out, err = process.communicate(data, timeout=stop_after)
    except subprocess.TimeoutExpired:
        stopped = True
        process.send_signal(signal.SIGTERM)
        try:
            out, err = process.communicate(timeout=stop_grace)
        except subprocess.TimeoutExpired as exc:
            still_running = True
            out, err = exc.output, exc.stderr
            _close_pipes(process)
    rc = process.returncode if not still_running else None
    return CliRun(argv, rc, _text(out), _text(err), stopped=stopped,
                  still_running=still_running)


def _close_pipes(process):
    """Lets a process that goes on running write no more to us (a closed
    pipe never stops its jobs)."""
    for stream in (process.stdout, process.stderr):
        try:
            stream.close()
        except (IOError, OSError):
            pass


def _text(data):
    if data is None:
        return ''
    return data.decode('utf-8', 'replace')


def stop_after_seconds(timeout, started):
    """Seconds left until `timeout` (seconds from `started`), at least 1."""
    if timeout is None:
        return None
    return max(1.0, timeout - (time.time() - started))


def read_report(path):
    """The report document at `path`, or None with the reason."""
    try:
        with open(path, 'rb') as handle:
            text = handle.read().decode('utf-8')
    except (IOError, OSError) as exc:
        return None, 'the report %s could not be read: %s' % (path, exc)
    except UnicodeDecodeError:
        return None, 'the report %s is not UTF-8 text' % path
    if not text.strip():
        return None, 'the report %s is empty' % path
    try:
        report = json.loads(text)
    except ValueError as exc:
        return None, 'the report %s is not JSON: %s' % (path, exc)
    if not isinstance(report, dict) or not isinstance(
            report.get('scanners'), list):
        return None, 'the report %s has no list of scanners' % path
    return report, None


def summarize(scanners):
    """Counts per outcome (every known outcome present, 0 when none)."""
    summary = dict((name, 0) for name in KNOWN_OUTCOMES)
    for scanner in scanners:
        outcome = scanner.get('outcome') or 'unknown'
        summary[outcome] = summary.get(outcome, 0) + 1
    summary['total'] = len(scanners)
    return summary


def failed_scanners(scanners):
    """The entries whose outcome fails the task (unknown outcomes too)."""
    return [s for s in scanners if s.get('outcome') not in GOOD_OUTCOMES]


def exit_ok(module, result):
    """Ends a task that did not fail.  Said outright: Ansible takes a result
    with a nonzero `rc` and no `failed` for a failure, and exit code 1 (a
    scanner refused, or did not answer an inventory) is not one here."""
    result['failed'] = False
    module.exit_json(**result)


def scanner_name(scanner):
    return scanner.get('address') or scanner.get('uuid') or '?'


def version_diff(before, after):
    """A diff of firmware versions for `--diff`: one `ADDRESS: VERSION` line
    per scanner, before and after."""
    def lines(versions):
        return ''.join('%s: %s\n' % (name, version if version else 'unknown')
                       for name, version in versions)
    return dict(before=lines(before), after=lines(after),
                before_header='firmware versions',
                after_header='firmware versions')
