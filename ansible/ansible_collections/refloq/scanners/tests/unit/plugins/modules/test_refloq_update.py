# -*- coding: utf-8 -*-
# Copyright: Refloq developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)
"""refloq_update against the stand-in refloq-cli: how a run is judged from
the report and the output, what check mode runs, where the password goes."""

from __future__ import absolute_import, division, print_function

import json

import pytest

from ansible_collections.refloq.scanners.plugins.modules import refloq_update

__metaclass__ = type

PASSWORD = 'pw-7f3a'
A, B = '10.0.0.7', '10.0.0.8'
PACKAGE = {'source': 'built-in', 'length': 4096, 'sha256': 'ab' * 32}


def entry(address, outcome, text, before='2.30', after=None):
    return {'address': address, 'uuid': '{%s}' % address,
            'version_before': before, 'version_after': after, 'text': text,
            'outcome': outcome, 'started': 'T0', 'ended': 'T1'}


def report(*scanners, **extra):
    document = {'package': PACKAGE, 'dry_run': False, 'started': 'T0',
                'ended': 'T1', 'scanners': list(scanners)}
    document.update(extra)
    return document


def closing(succeeded, total, **extra):
    line = {'message': '%d of %d scanners updated.' % (succeeded, total),
            'succeeded': succeeded, 'scanners': total, 'cancelled': 0,
            'not_started': 0, 'dry_run': False}
    line.update(extra)
    return line


def inventory_line(address, verdict, version='2.30'):
    return {'address': address, 'text': 'Ready', 'state': 'ready',
            'uuid': '{%s}' % address, 'version': version,
            'date_stamp': 402987786, 'asleep': False, 'update': verdict}


UPDATED_A = entry(A, 'updated', 'Success.', after='2.31')
UPDATED_B = entry(B, 'updated', 'Success.', after='2.31')
BOTH = {'address': [A, B], 'password': PASSWORD}

# Each case: the module's arguments, what the stand-in does per command,
# and what the task must show.  `fails` names texts of the failure message.
CASES = [
    dict(id='all updated',
         args=dict(BOTH),
         play={'update': {'stdout': [closing(2, 2)],
                          'report': report(UPDATED_A, UPDATED_B)}},
         changed=True, summary={'updated': 2, 'total': 2}),
    dict(id='all updated to the expected version',
         args=dict(BOTH, expected_version='2.31'),
         play={'inventory': {'stdout': [inventory_line(A, 'update'),
                                        inventory_line(B, 'current', '2.31')]},
               'update': {'stdout': [closing(1, 2)],
                          'report': report(UPDATED_A, entry(
                              B, 'current', 'Current.', '2.31', '2.31'))}},
         changed=True, summary={'updated': 1, 'current': 1}),
    dict(id='one failed at the image',
         args=dict(BOTH),
         play={'update': {'stdout': [closing(1, 2)], 'rc': 1,
                          'report': report(UPDATED_A, entry(
                              B, 'failed', 'FW Update Fail, Error 0x7001.'))}},
         changed=True, summary={'updated': 1, 'failed': 1},
         fails=[B, 'FW Update Fail, Error 0x7001.']),
    dict(id='an updated scanner reports another version than expected',
         args=dict(BOTH, expected_version='2.31', force=True),
         play={'update': {'stdout': [closing(2, 2)],
                          'report': report(UPDATED_A, entry(
                              B, 'updated', 'Success.', after='2.30'))}},
         changed=True, fails=[B, 'reports 2.30 after its update, not 2.31']),
    dict(id='all current: no update call',
         args=dict(BOTH, expected_version='2.31'),
         play={'inventory': {'stdout': [inventory_line(A, 'current', '2.31'),
                                        inventory_line(B, 'current', '2.31')]},
               'update': {'rc': 99}},
         changed=False, summary={'current': 2, 'updated': 0},
         commands=['inventory']),
    dict(id='a refused password is not tried again by the update',
         args=dict(BOTH, expected_version='2.31'),
         play={'inventory': {'rc': 1, 'stdout': [
             inventory_line(A, 'update'),
             dict(inventory_line(B, 'needs-password'),
                  login='wrong_password')]},
               'update': {'rc': 99}},
         changed=False, fails=['password was not accepted',
                               B + ' (wrong_password)'],
         commands=['inventory']),
    dict(id='exit 2 with its message',
         args=dict(BOTH, package='/srv/missing.bin'),
         play={'update': {'rc': 2, 'stdout': [
             {'error': 'package', 'message': 'cannot read /srv/missing.bin'}],
             'stderr': ['cannot read /srv/missing.bin']}},
         changed=False, fails=['cannot read /srv/missing.bin']),
    dict(id='refused only',
         args=dict(BOTH),
         play={'update': {'stdout': [closing(0, 2)], 'rc': 1,
                          'report': report(
                              entry(A, 'refused', 'Refused by the guard.'),
                              entry(B, 'refused', 'Refused by the guard.'))}},
         changed=False, summary={'refused': 2},
         warns=['refused the image']),
    dict(id='output cut off before the end',
         args=dict(BOTH),
         play={'update': {'stdout': [{'address': A, 'text': 'Success.',
                                      'stage': 'update'}],
                          'kill_self': True,
                          'report': report(UPDATED_A)}},
         changed=True, summary={'updated': 1, 'total': 1},
         fails=['ended before its closing line']),
    dict(id='cut off before any report',
         args=dict(BOTH),
         play={'update': {'stdout': ['{"address": "10.0.0.7", "te'],
                          'kill_self': True}},
         changed=False, fails=['ended before its closing line',
                               'the report']),
    dict(id='exit 0 with a not-started scanner',
         args=dict(BOTH, deadline=600),
         play={'update': {'stdout': [closing(1, 2)],
                          'report': report(UPDATED_A, entry(
                              B, 'not-started', 'Not Started.'))}},
         changed=True, fails=[B, 'not-started']),
]


@pytest.mark.parametrize('case', CASES, ids=[c['id'] for c in CASES])
def test_a_run_is_judged_by_each_outcome(fake_cli, case):
    args = dict(case['args'])
    args['addresses'] = args.pop('address')
    fake_cli.play(case['play'])
    result = fake_cli.run(refloq_update.main, args)

    assert result['changed'] is case['changed']
    assert bool(result.get('failed')) is bool(case.get('fails'))
    for text in case.get('fails', []):
        assert text in result['msg']
    for name, count in case.get('summary', {}).items():
        assert result['summary'][name] == count, name
    for text in case.get('warns', []):
        assert any(text in w for w in result.get('warnings', []))
    if 'commands' in case:
        assert [c['argv'][1] for c in fake_cli.calls()] == case['commands']


def test_update_arguments_follow_the_options(fake_cli, tmp_path):
    fake_cli.play({'inventory': {'stdout': [inventory_line(A, 'update')]},
                   'update': {'stdout': [closing(1, 1)],
                              'report': report(UPDATED_A)}})
    report_path = str(tmp_path / 'run.json')
    earlier = tmp_path / 'run1.json'
    earlier.write_text(json.dumps(report(
        UPDATED_A, entry(B, 'failed', 'FW Update Fail.'))))
    result = fake_cli.run(refloq_update.main, dict(
        addresses=[A], addresses_file='/etc/refloq/floor2.txt', usb=True,
        password=PASSWORD, package='/srv/p.bin', package_sha256='AB' * 32,
        expected_version='2.31', max_parallel=20, max_failures=3,
        deadline=600, retry_failed_from=str(earlier),
        report_path=report_path, trace_path='/var/log/refloq/run.log'))
    assert not result.get('failed'), result['msg']
    assert result['report'] == report_path
    assert result['package'] == PACKAGE
    inventory, update = [c['argv'] for c in fake_cli.calls()]
    # The precheck reads the scanners the update would name, those of the
    # earlier report that were not updated among them.
    assert inventory == [
        '--json', 'inventory', '--password-stdin', '--expect-version', '2.31',
        '--addresses', '/etc/refloq/floor2.txt', A, 'USB', B]
    assert update == [
        '--json', 'update', '--password-stdin', '--package', '/srv/p.bin',
        '--expect-sha256', 'ab' * 32, '--expect-version', '2.31',
        '--max-parallel', '20', '--max-failures', '3', '--deadline', '600',
        '--retry-failed', str(earlier),
        '--trace', '/var/log/refloq/run.log', '--report', report_path,
        '--addresses', '/etc/refloq/floor2.txt', A, 'USB']


@pytest.mark.parametrize('probe,expected_commands', [
    ('inventory', [['inventory', '--password-stdin', '--expect-version']]),
    ('dry_run', [['update', '--password-stdin', '--dry-run',
                  '--expect-version']]),
])
def test_check_mode_never_runs_a_plain_update(fake_cli, probe,
                                              expected_commands):
    fake_cli.play({
        'inventory': {'stdout': [inventory_line(A, 'update'),
                                 inventory_line(B, 'current', '2.31')]},
        'dry-run': {'stdout': [closing(0, 2, dry_run=True)],
                    'report': report(entry(A, 'would-update', 'Checked.'),
                                     entry(B, 'current', 'Current.', '2.31'),
                                     dry_run=True)},
        'update': {'rc': 99}})
    result = fake_cli.run(refloq_update.main, dict(
        addresses=[A, B], password=PASSWORD, expected_version='2.31',
        check_mode_probe=probe), check_mode=True, diff=True)

    assert not result.get('failed'), result['msg']
    assert result['changed'] is True
    assert result['summary']['would-update'] == 1
    assert result['summary']['current'] == 1
    assert result['diff']['before'] == '%s: 2.30\n%s: 2.31\n' % (A, B)
    assert result['diff']['after'] == '%s: 2.31\n%s: 2.31\n' % (A, B)
    calls = [c['argv'] for c in fake_cli.calls()]
    assert [c[1:2] + [a for a in c if a in (
        '--password-stdin', '--dry-run', '--expect-version')]
        for c in calls] == expected_commands
    assert all('--dry-run' in c for c in calls if c[1] == 'update')


def test_check_mode_fails_for_a_scanner_a_run_would_fail(fake_cli):
    fake_cli.play({'inventory': {'rc': 1, 'stdout': [
        inventory_line(A, 'update'),
        dict(inventory_line(B, 'unreachable', None), text='No answer.')]}})
    result = fake_cli.run(refloq_update.main, dict(addresses=[A, B]),
                          check_mode=True)
    assert result['failed'] is True
    assert '%s: No answer. (unreachable)' % B in result['msg']


def test_the_password_goes_only_to_standard_input(fake_cli):
    fake_cli.play({'inventory': {'stdout': [inventory_line(A, 'update')]},
                   'update': {'stdout': [closing(1, 1)],
                              'report': report(UPDATED_A)}})
    result = fake_cli.run(refloq_update.main, dict(
        addresses=[A], password=PASSWORD, expected_version='2.31'))
    calls = fake_cli.calls()
    assert [c['argv'][1] for c in calls] == ['inventory', 'update']
    for call in calls:
        assert not any(PASSWORD in a for a in call['argv'])
        assert '--password-stdin' in call['argv']
        assert call['stdin'] == PASSWORD + '\n'
    assert PASSWORD not in repr(result)


def test_without_a_password_standard_input_is_empty(fake_cli):
    fake_cli.play({'update': {'stdout': [closing(1, 1)],
                              'report': report(UPDATED_A)}})
    fake_cli.run(refloq_update.main, dict(addresses=[A]))
    (call,) = fake_cli.calls()
    assert '--password-stdin' not in call['argv']
    assert call['stdin'] == ''


def test_a_run_past_its_timeout_is_stopped_with_sigterm(fake_cli):
    # The stand-in runs until SIGTERM, then ends as refloq-cli does: the
    # running job cancelled, its report written.
    fake_cli.play({'update': {'until_sigterm': True, 'after_sigterm': {
        'rc': 1,
        'stdout': [closing(0, 1, cancelled=1)],
        'report': report(entry(A, 'cancelled',
                               'Cancelled, FW Update Aborted.'))}}})
    result = fake_cli.run(refloq_update.main, dict(
        addresses=[A], timeout=1, stop_grace=60))
    assert result['failed'] is True
    assert 'stopped at the time limit' in result['msg']
    assert result['summary']['cancelled'] == 1
    assert result['rc'] == 1


@pytest.mark.parametrize('args,message', [
    (dict(addresses=[]), 'name the scanners'),
    (dict(addresses=[A], addresses_file='-'), 'standard input carries'),
    (dict(addresses=[A], expected_version='2.5'), 'expected_version'),
    (dict(addresses=[A], package_sha256='abc'), '64 hexadecimal'),
    (dict(addresses=[A], max_parallel=0), 'max_parallel must be 1 or more'),
    (dict(addresses=[A], cli_path='/nonexistent/refloq-cli'),
     'not an executable file'),
])
def test_bad_options_run_nothing(fake_cli, args, message):
    result = fake_cli.run(refloq_update.main, args)
    assert result['failed'] is True
    assert message in result['msg']
    assert fake_cli.calls() == []
