# -*- coding: utf-8 -*-
# Copyright: Refloq developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)
"""The rollout role run by ansible-playbook on localhost against the
stand-in refloq-cli: which commands each stage runs, in which order, and
what a failing canary stops."""

from __future__ import absolute_import, division, print_function

import os
import re
import subprocess
import sys

import pytest

from conftest import COLLECTIONS_ROOT

__metaclass__ = type

A, B = '10.0.0.7', '10.0.0.8'
PASSWORD = 'role-pw-51c'


def verdicts(a, b):
    version = {'update': '2.30', 'current': '2.31'}
    return {'stdout': [
        {'address': address, 'text': 'Ready', 'state': 'ready',
         'uuid': '{%s}' % address, 'version': version[verdict],
         'date_stamp': 1, 'asleep': False, 'update': verdict}
        for address, verdict in ((A, a), (B, b))]}


def run(outcomes, rc=0):
    scanners = [{'address': address, 'uuid': '{%s}' % address,
                 'version_before': '2.30',
                 'version_after': '2.31' if outcome == 'updated' else '2.30',
                 'text': outcome, 'outcome': outcome}
                for address, outcome in outcomes]
    done = sum(1 for _, o in outcomes if o == 'updated')
    return {'rc': rc,
            'report': {'package': {}, 'scanners': scanners},
            'stdout': [{'message': '%d updated.' % done, 'succeeded': done,
                        'scanners': len(outcomes)}]}


PLAYBOOK = '''
- hosts: localhost
  connection: local
  gather_facts: false
  roles:
    - role: refloq.scanners.rollout
      refloq_rollout_addresses: [%s, %s]
      refloq_rollout_password: %s
      refloq_rollout_expected_version: "2.31"
      refloq_rollout_cli_path: %s
      refloq_rollout_report_dir: %s
      refloq_rollout_fetch_dir: %s
      refloq_rollout_poll: 1
'''

CASES = [
    dict(id='canary, waves, verified',
         check_mode=False,
         play={'inventory': [verdicts('update', 'update'),   # role precheck
                             verdicts('update', 'update'),   # canary's own
                             verdicts('current', 'update'),  # waves' own
                             verdicts('current', 'current')],  # verify
               'update': [run([(A, 'updated')]),
                          run([(A, 'current'), (B, 'updated')])]},
         commands=['inventory', 'inventory', 'update ' + A, 'inventory',
                   'update %s %s' % (A, B), 'inventory'],
         rc=0, fetched=['canary.json', 'waves.json'], updated=2),
    dict(id='check mode reads only',
         check_mode=True,
         play={'inventory': verdicts('update', 'current')},
         commands=['inventory'] * 3,
         rc=0, fetched=[], updated=0),
    dict(id='a failing canary stops the site',
         check_mode=False,
         play={'inventory': verdicts('update', 'update'),
               'update': run([(A, 'failed')], rc=1)},
         commands=['inventory', 'inventory', 'update ' + A],
         rc=2, fetched=['canary.json'], updated=0),
]


@pytest.mark.parametrize('case', CASES, ids=[c['id'] for c in CASES])
def test_rollout_stages(fake_cli, tmp_path, case):
    fake_cli.play(case['play'])
    relay = tmp_path / 'relay'
    controller = tmp_path / 'controller'
    playbook = tmp_path / 'site.yml'
    playbook.write_text(PLAYBOOK % (A, B, PASSWORD, fake_cli.path, relay,
                                    controller))
    env = dict(os.environ,
               ANSIBLE_COLLECTIONS_PATH=COLLECTIONS_ROOT,
               ANSIBLE_LOCAL_TEMP=str(tmp_path / 'local-tmp'),
               ANSIBLE_REMOTE_TEMP=str(tmp_path / 'remote-tmp'),
               ANSIBLE_ASYNC_DIR=str(tmp_path / 'async'),
               ANSIBLE_SHOW_CUSTOM_STATS='1',
               ANSIBLE_NOCOLOR='1')
    # -v shows each module's result: the password must not be among them.
    argv = ['ansible-playbook', '-v', '-i', 'localhost,', '-e',
            'ansible_python_interpreter=%s' % sys.executable, str(playbook)]
    if case['check_mode']:
        argv.append('--check')
    done = subprocess.run(argv, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=300)
    output = done.stdout.decode()
    assert done.returncode == case['rc'], output[-4000:] + done.stderr.decode()

    commands = []
    for call in fake_cli.calls():
        argv = call['argv']
        command = argv[1]
        if command == 'update':
            command += ' ' + ' '.join(a for a in argv if a.count('.') == 3)
        commands.append(command)
    assert commands == case['commands']
    assert all('--dry-run' not in c['argv'] for c in fake_cli.calls())
    assert PASSWORD not in output
    fetched = sorted(name.split('-', 1)[1] for name in os.listdir(
        str(controller / 'localhost'))) if case['fetched'] else []
    assert [n for n in fetched if n.endswith('.json')] == case['fetched']
    # The counts of set_stats, as numbers.
    assert '"refloq_updated": %d' % case['updated'] in output
    changed = re.search(r'^localhost\s*:.*\bchanged=(\d+)', output, re.M)
    assert changed, output[-2000:]
    assert int(changed.group(1)) > 0
