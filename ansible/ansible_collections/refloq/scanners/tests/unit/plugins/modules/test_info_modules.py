# -*- coding: utf-8 -*-
# Copyright: Refloq developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)
"""refloq_scanner_info and refloq_history_info: what they run, what they
return, and that check mode runs the same reads."""

from __future__ import absolute_import, division, print_function

import pytest

from ansible_collections.refloq.scanners.plugins.modules import (
    refloq_history_info,
    refloq_scanner_info,
)

__metaclass__ = type


def scanner(address, verdict, version):
    return {'address': address, 'text': 'Ready', 'state': 'ready',
            'uuid': '{%s}' % address, 'version': version, 'date_stamp': 1,
            'asleep': False, 'update': verdict}


INVENTORY = [scanner('10.0.0.7', 'current', '2.31'),
             scanner('10.0.0.8', 'update', '2.30'),
             dict(scanner('10.0.0.9', 'unreachable', None), state='not_found',
                  text='No answer.')]


@pytest.mark.parametrize('check_mode', [False, True])
def test_scanner_info_reads_the_inventory(fake_cli, check_mode):
    fake_cli.play({'inventory': {'rc': 1, 'stdout': INVENTORY}})
    result = fake_cli.run(refloq_scanner_info.main, dict(
        addresses=['10.0.0.7', '10.0.0.8', '10.0.0.9'], password='pw',
        expected_version='2.31'), check_mode=check_mode)
    assert not result.get('failed'), result.get('msg')
    assert result['changed'] is False
    assert result['scanners'] == INVENTORY
    assert result['summary']['current'] == 1
    assert result['summary']['update'] == 1
    assert result['summary']['unreachable'] == 1
    assert result['versions'] == {'10.0.0.7': '2.31', '10.0.0.8': '2.30',
                                  '10.0.0.9': None}
    (call,) = fake_cli.calls()
    assert call['argv'] == ['--json', 'inventory', '--password-stdin',
                            '--expect-version', '2.31', '10.0.0.7',
                            '10.0.0.8', '10.0.0.9']
    assert call['stdin'] == 'pw\n'


def test_scanner_info_without_addresses_lets_the_cli_search(fake_cli):
    fake_cli.play({'inventory': {'stdout': INVENTORY[:1]}})
    result = fake_cli.run(refloq_scanner_info.main, {})
    assert not result.get('failed')
    assert [c['argv'] for c in fake_cli.calls()] == [['--json', 'inventory']]


def test_scanner_info_fails_with_the_usage_message(fake_cli):
    fake_cli.play({'inventory': {'rc': 2, 'stdout': [
        {'error': 'address', 'message': 'not a scanner address: printer'}]}})
    result = fake_cli.run(refloq_scanner_info.main, dict(addresses=['printer']))
    assert result['failed'] is True
    assert 'not a scanner address: printer' in result['msg']


HISTORY = [{'address': '10.0.0.7', 'outcome': 'updated', 'run_started': 'T0',
            'package_sha256': 'ab' * 32, 'dry_run': False},
           {'address': '10.0.0.7', 'outcome': 'current', 'run_started': 'T1',
            'package_sha256': 'ab' * 32, 'dry_run': False}]


@pytest.mark.parametrize('args,argv', [
    ({}, ['--json', 'history']),
    ({'scanner': '10.0.0.7'}, ['--json', 'history', '10.0.0.7']),
])
def test_history_info_returns_the_entries(fake_cli, args, argv):
    fake_cli.play({'history': {'stdout': HISTORY}})
    result = fake_cli.run(refloq_history_info.main, args, check_mode=True)
    assert not result.get('failed')
    assert result['changed'] is False
    assert result['entries'] == HISTORY
    assert [c['argv'] for c in fake_cli.calls()] == [argv]


def test_history_info_fails_when_the_cli_does(fake_cli):
    fake_cli.play({'history': {'rc': 2, 'stderr': ['unknown option']}})
    result = fake_cli.run(refloq_history_info.main, {})
    assert result['failed'] is True
    assert 'unknown option' in result['msg']
