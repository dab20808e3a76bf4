#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: Refloq developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: refloq_update
short_description: Update the firmware of QLM-8800Z scanners with refloq-cli
version_added: 1.0.0
description:
  - Runs C(refloq-cli update) for the scanners named and reports each
    scanner's outcome from the run's report.
  - With I(expected_version), a scanner that already reports that version is
    left alone (outcome C(current)), and every updated scanner must report it
    after its restart; a second run then changes nothing.  The module first
    reads the scanners with C(refloq-cli inventory); when every one already
    reports the version, no update runs at all (and no report is written),
    and when a scanner refused the password (wrong, or locked out) the task
    fails before the update would try it again.
  - C(changed) is true only when a scanner was updated.  The task fails when a
    scanner's outcome is C(failed), C(cancelled), C(not-started) or
    C(skipped), when C(refloq-cli) refuses the run (exit code 2), or when its
    output ends before its closing line; C(refused) (the scanner's downgrade
    guard) is a warning.
  - In check mode nothing is locked or written; C(refloq-cli inventory)
    reads each scanner's state and version and the module says which
    scanners would be updated.  With I(check_mode_probe=dry_run) it runs
    C(refloq-cli update --dry-run) instead, which logs in, locks and unlocks
    each scanner and checks everything up to the image.
author:
  - Refloq developers
extends_documentation_fragment:
  - refloq.scanners.refloq_cli
  - refloq.scanners.refloq_cli.scanners
options:
  package:
    description:
      - A firmware container file on the host that runs C(refloq-cli).
      - Without it, the container built into C(refloq-cli) is written.
    type: path
  package_sha256:
    description:
      - The SHA-256 the package's payload must have (as C(refloq-cli firmware)
        prints it).  Checked before any scanner is touched; a mismatch fails
        the task with both digests.
    type: str
  expected_version:
    description:
      - The firmware version the package brings, as C(refloq-cli inventory)
        prints it (C(2.31)).
      - Scanners already at this version get no job; updated scanners must
        report it after their restart.
    type: str
  force:
    description:
      - Update also the scanners that already report I(expected_version).
      - Updated scanners are still checked against I(expected_version).
    type: bool
    default: false
  max_parallel:
    description:
      - At most this many jobs at once (the waves of C(refloq-cli)).
    type: int
  max_failures:
    description:
      - Once this many jobs have failed, no more start; the rest end
        C(not-started).
    type: int
  deadline:
    description:
      - Seconds from the start of the run after which no job starts; jobs
        already running go to their end, the rest end C(not-started).
    type: int
  timeout:
    description:
      - Seconds after which the module asks C(refloq-cli) to stop (SIGTERM);
        no more jobs start, jobs before their image stop and unlock their
        scanner, images already on their way go to their end.
      - The module then waits up to I(stop_grace) seconds for the run to
        end.  It never kills C(refloq-cli), so no image is cut.
      - With C(async), keep I(timeout) + I(stop_grace) below the async limit,
        which kills the whole process group.
    type: int
  stop_grace:
    description:
      - Seconds to wait for C(refloq-cli) to end after SIGTERM.
      - A run still going after that is left to finish its images on its own
        and the task fails saying so.
    type: int
    default: 1200
  retry_failed_from:
    description:
      - A report of an earlier run on the host that runs C(refloq-cli); its
        scanners whose outcome was not C(updated) are added.  Each must still
        answer with the UUID the report names, else it is C(skipped).
    type: path
  report_path:
    description:
      - Where C(refloq-cli) writes the run's report (JSON), on the host that
        runs it.  Without it, a temporary file is used and removed.
    type: path
  trace_path:
    description:
      - Where C(refloq-cli) writes the jobs' step lines.
    type: path
  check_mode_probe:
    description:
      - What check mode runs.
      - C(inventory) reads the scanners' records only (never locks, never
        writes).
      - C(dry_run) runs C(refloq-cli update --dry-run), every check up to the
        image, which logs in and locks and unlocks each scanner.
    type: str
    choices: [inventory, dry_run]
    default: inventory
attributes:
  check_mode:
    support: full
    description: Runs C(refloq-cli inventory) (or C(update --dry-run)).
  diff_mode:
    support: full
    description: The firmware version of each scanner before and after.
'''

EXAMPLES = r'''
- name: Bring the floor's scanners to 2.31
  refloq.scanners.refloq_update:
    addresses_file: /etc/refloq/floor2.txt
    password: "{{ scanner_password }}"
    package: /srv/refloq/qlm8800z-2.31.bin
    package_sha256: "{{ approved_sha256 }}"
    expected_version: "2.31"
    max_parallel: 20
    max_failures: 3
    report_path: /var/lib/refloq/run.json

- name: A long run under async, stopped gracefully before the async limit
  refloq.scanners.refloq_update:
    addresses: [10.0.0.7, 10.0.0.8]
    password: "{{ scanner_password }}"
    expected_version: "2.31"
    deadline: 3000
    timeout: 3300
    stop_grace: 1200
  async: 4800
  poll: 30

- name: Only the scanners that failed last time
  refloq.scanners.refloq_update:
    retry_failed_from: /var/lib/refloq/run.json
    password: "{{ scanner_password }}"
    expected_version: "2.31"
    report_path: /var/lib/refloq/retry.json
'''

RETURN = r'''
summary:
  description: How many scanners ended with each outcome, and C(total).
  returned: always
  type: dict
  sample: {updated: 2, current: 1, failed: 0, refused: 0, cancelled: 0,
           not-started: 0, would-update: 0, skipped: 0, total: 3}
scanners:
  description:
    - The scanners of the report, each as C(refloq-cli) wrote it (address,
      uuid, version_before, version_after, text, outcome, started, ended).
    - In check mode with the inventory probe, one entry per scanner with
      outcome C(would-update), C(current) or the inventory's verdict.
  returned: always
  type: list
  elements: dict
package:
  description: The package the run named (source, length, sha256).
  returned: when refloq-cli wrote a report
  type: dict
report:
  description:
    - The report file (I(report_path)); null without one, and when no update
      ran because every scanner was current.
  returned: always
  type: str
rc:
  description: The exit code of refloq-cli (null when it was still running).
  returned: always
  type: int
stderr_lines:
  description: What refloq-cli wrote to standard error.
  returned: always
  type: list
  elements: str
messages:
  description: The messages refloq-cli printed (its closing line among them).
  returned: always
  type: list
  elements: str
'''

import os
import tempfile
import time

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.refloq.scanners.plugins.module_utils.refloq_cli import (
    CHANGED_OUTCOMES,
    CLI_OPTIONS,
    EXIT_USAGE,
    SCANNER_OPTIONS,
    check_common_params,
    exit_ok,
    failed_scanners,
    find_cli,
    password_input,
    read_report,
    run_cli,
    scanner_name,
    stop_after_seconds,
    summarize,
    target_args,
    version_diff,
)

# Inventory verdicts a real run would end as failures for.
FAILING_VERDICTS = frozenset(['unreachable', 'needs-password'])
# Logins of inventory's that an update would only repeat: each try of a
# wrong password brings a scanner's lock-out nearer.
REFUSED_LOGINS = frozenset(['wrong_password', 'locked_out'])


def refused_logins(scanners):
    return ['%s (%s)' % (scanner_name(s), s['login']) for s in scanners
            if s.get('login') in REFUSED_LOGINS]


def update_options(params, dry_run):
    """The options of `refloq-cli update` the module's options ask for."""
    argv = []
    if dry_run:
        argv.append('--dry-run')
    if params['package']:
        argv += ['--package', params['package']]
    if params['package_sha256']:
        argv += ['--expect-sha256', params['package_sha256'].lower()]
    if params['expected_version'] and not params['force']:
        argv += ['--expect-version', params['expected_version']]
    for option, name in (('--max-parallel', 'max_parallel'),
                         ('--max-failures', 'max_failures'),
                         ('--deadline', 'deadline')):
        if params[name] is not None:
            argv += [option, str(params[name])]
    if params['retry_failed_from']:
        argv += ['--retry-failed', params['retry_failed_from']]
    if params['trace_path']:
        argv += ['--trace', params['trace_path']]
    return argv


def fail_on_usage(module, run, result):
    """Exit code 2: refloq-cli ran nothing; its message is the task's."""
    error = run.error()
    message = error.get('message') if error else None
    if not message:
        message = '; '.join(run.stderr_lines) or 'wrong usage or bad input'
    result['msg'] = 'refloq-cli refused the run: %s' % message
    module.fail_json(**result)


def check_versions(scanners, expected):
    """Updated scanners that report another version than `expected` after
    their restart: the text of each."""
    wrong = []
    for scanner in scanners:
        if scanner.get('outcome') != 'updated' or not expected:
            continue
        after = scanner.get('version_after')
        if after != expected:
            wrong.append('%s reports %s after its update, not %s' % (
                scanner_name(scanner), after or 'no version', expected))
    return wrong


def outcome_text(summary):
    parts = ['%d %s' % (count, name) for name, count in summary.items()
             if name != 'total' and count]
    return ', '.join(parts) if parts else 'no scanner'


def finish(module, run, report, report_error, result, changed_outcomes):
    """Judges a run of `update` by each scanner's outcome and exits."""
    scanners = report['scanners'] if report else []
    result['scanners'] = scanners
    result['summary'] = summarize(scanners)
    if report:
        result['package'] = report.get('package')
    result['changed'] = any(
        s.get('outcome') in changed_outcomes for s in scanners)
    if module._diff:
        before = [(scanner_name(s), s.get('version_before')) for s in scanners]
        after = [(scanner_name(s), s.get('version_after')
                  if s.get('outcome') == 'updated' else s.get('version_before'))
                 for s in scanners]
        if module.check_mode:
            expected = module.params['expected_version']
            after = [(name, expected or '(updated)')
                     if s.get('outcome') == 'would-update' else (name, v)
                     for (name, v), s in zip(before, scanners)]
        result['diff'] = version_diff(before, after)

    problems = []
    if run.still_running:
        problems.append(
            'refloq-cli was stopped at the time limit and had not ended %d s '
            'later; it goes on to finish the images already on their way'
            % module.params['stop_grace'])
    elif run.stopped:
        problems.append('refloq-cli was stopped at the time limit (%d s)'
                        % module.params['timeout'])
    if not run.still_running and run.closing_line() is None:
        problems.append("refloq-cli's output ended before its closing line "
                        '(exit code %s)' % run.rc)
    if report is None:
        problems.append(report_error)
    for scanner in failed_scanners(scanners):
        problems.append('%s: %s (%s)' % (scanner_name(scanner),
                                          scanner.get('text') or 'no text',
                                          scanner.get('outcome')))
    problems += check_versions(scanners, module.params['expected_version'])
    refused = [s for s in scanners if s.get('outcome') == 'refused']
    if run.rc not in (0, 1, None) or (run.rc == 1 and not refused
                                      and not problems):
        problems.append('refloq-cli ended with exit code %s' % run.rc)
    for scanner in refused:
        module.warn('%s refused the image: %s' % (
            scanner_name(scanner), scanner.get('text') or 'downgrade guard'))

    closing = run.closing_line()
    head = closing['message'] if closing else outcome_text(result['summary'])
    if problems:
        result['msg'] = '%s; %s' % (head, '; '.join(problems))
        module.fail_json(**result)
    result['msg'] = head
    exit_ok(module, result)


def read_inventory(module, cli, result):
    """The scanners an update would touch, from `refloq-cli inventory`
    (reads only): one entry per scanner with its version and the outcome
    an update would have (`would-update`, `current` or the verdict)."""
    params = module.params
    stdin_text, password_args = password_input(params)
    argv = [cli, '--json', 'inventory'] + password_args
    if params['expected_version'] and not params['force']:
        argv += ['--expect-version', params['expected_version']]
    targets = target_args(params)
    if params['retry_failed_from']:
        earlier, error = read_report(params['retry_failed_from'])
        if earlier is None:
            result['msg'] = error
            module.fail_json(**result)
        targets += [s['address'] for s in earlier['scanners']
                    if s.get('outcome') != 'updated' and s.get('address')]
    run = run_cli(argv + targets, stdin_text)
    result['rc'] = run.rc
    result['stderr_lines'] = run.stderr_lines
    result['messages'] = run.messages()
    if run.rc == EXIT_USAGE or run.error():
        fail_on_usage(module, run, result)
    scanners = []
    for item in run.objects:
        if 'address' not in item or 'update' not in item:
            continue
        verdict = item.get('update')
        if verdict == 'update' or (verdict == 'current' and params['force']):
            outcome = 'would-update'
        else:
            outcome = verdict
        scanners.append(dict(
            address=item.get('address'), uuid=item.get('uuid'),
            version_before=item.get('version'),
            version_after=item.get('version') if outcome == 'current' else None,
            text=item.get('text'), outcome=outcome, verdict=verdict,
            login=item.get('login')))
    return run, scanners


def probe_with_inventory(module, cli, result):
    """Check mode: which scanners an update would touch, from inventory."""
    params = module.params
    run, scanners = read_inventory(module, cli, result)
    problems = []
    if run.rc not in (0, 1):
        problems.append('refloq-cli inventory ended with exit code %s'
                        % run.rc)
    refused = refused_logins(scanners)
    if refused:
        problems.append('the password was not accepted: %s'
                        % ', '.join(refused))
    for scanner in scanners:
        if scanner['verdict'] in FAILING_VERDICTS:
            problems.append('%s: %s (%s)' % (
                scanner_name(scanner), scanner['text'] or 'no text',
                scanner['verdict']))
        elif scanner['outcome'] not in ('would-update', 'current'):
            module.warn('%s would not be updated: %s' % (
                scanner_name(scanner), scanner['verdict']))
    result['scanners'] = scanners
    result['summary'] = summarize(scanners)
    result['changed'] = any(s['outcome'] == 'would-update' for s in scanners)
    if module._diff:
        expected = params['expected_version'] or '(updated)'
        result['diff'] = version_diff(
            [(scanner_name(s), s['version_before']) for s in scanners],
            [(scanner_name(s), expected if s['outcome'] == 'would-update'
              else s['version_before']) for s in scanners])
    would = [scanner_name(s) for s in scanners if s['outcome'] == 'would-update']
    head = ('would update %s' % ', '.join(would)) if would else \
        'no scanner would be updated'
    if problems:
        result['msg'] = '%s; %s' % (head, '; '.join(problems))
        module.fail_json(**result)
    result['msg'] = head
    exit_ok(module, result)


def exit_when_all_current(module, cli, result):
    """With an expected version: when inventory finds every scanner already
    at it, the run is over before any login for an update, lock or image
    (no report is written then); when a scanner refused the password, the
    task fails before the update would try it again."""
    run, scanners = read_inventory(module, cli, result)
    refused = refused_logins(scanners)
    if refused:
        result['scanners'] = scanners
        result['summary'] = summarize(scanners)
        result['msg'] = ('the password was not accepted, no update was '
                         'started: %s' % ', '.join(refused))
        module.fail_json(**result)
    if run.rc != 0 or not scanners or any(
            s['outcome'] != 'current' for s in scanners):
        return
    result['scanners'] = scanners
    result['summary'] = summarize(scanners)
    result['report'] = None
    if module._diff:
        versions = [(scanner_name(s), s['version_before']) for s in scanners]
        result['diff'] = version_diff(versions, versions)
    result['msg'] = 'every scanner already reports %s' % (
        module.params['expected_version'])
    exit_ok(module, result)


def module_options():
    options = dict(
        package=dict(type='path'),
        package_sha256=dict(type='str'),
        expected_version=dict(type='str'),
        force=dict(type='bool', default=False),
        max_parallel=dict(type='int'),
        max_failures=dict(type='int'),
        deadline=dict(type='int'),
        timeout=dict(type='int'),
        stop_grace=dict(type='int', default=1200),
        retry_failed_from=dict(type='path'),
        report_path=dict(type='path'),
        trace_path=dict(type='path'),
        check_mode_probe=dict(type='str', default='inventory',
                              choices=['inventory', 'dry_run']),
    )
    options.update(CLI_OPTIONS)
    options.update(SCANNER_OPTIONS)
    return options


def main():
    module = AnsibleModule(argument_spec=module_options(),
                           supports_check_mode=True)
    started = time.time()
    params = module.params
    check_common_params(module)
    for name in ('max_parallel', 'max_failures', 'deadline', 'timeout',
                 'stop_grace'):
        if params[name] is not None and params[name] < 1:
            module.fail_json(msg='%s must be 1 or more' % name)

    result = dict(changed=False, summary=summarize([]), scanners=[],
                  package=None, report=params['report_path'], rc=None,
                  stderr_lines=[], messages=[])
    cli = find_cli(module, params['cli_path'])
    dry_run = module.check_mode
    if module.check_mode and params['check_mode_probe'] == 'inventory':
        probe_with_inventory(module, cli, result)

    if params['expected_version'] and not params['force'] and not dry_run:
        exit_when_all_current(module, cli, result)

    report_path = params['report_path']
    temporary = None
    if not report_path:
        handle, temporary = tempfile.mkstemp(
            prefix='refloq-report-', suffix='.json', dir=module.tmpdir)
        os.close(handle)
        report_path = temporary
    stdin_text, password_args = password_input(params)
    argv = ([cli, '--json', 'update'] + password_args +
            update_options(params, dry_run) + ['--report', report_path] +
            target_args(params))
    run = run_cli(argv, stdin_text,
                  stop_after=stop_after_seconds(params['timeout'], started),
                  stop_grace=params['stop_grace'])
    result['rc'] = run.rc
    result['stderr_lines'] = run.stderr_lines
    result['messages'] = run.messages()
    if run.rc == EXIT_USAGE or run.error():
        if temporary:
            os.remove(temporary)
        fail_on_usage(module, run, result)
    report, error = read_report(report_path)
    if temporary and not run.still_running:
        os.remove(temporary)
    finish(module, run, report, error, result,
           ('would-update',) if dry_run else CHANGED_OUTCOMES)


if __name__ == '__main__':
    main()
