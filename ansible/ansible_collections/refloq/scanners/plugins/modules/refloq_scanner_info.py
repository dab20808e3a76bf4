#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: Refloq developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: refloq_scanner_info
short_description: Read the state and firmware version of QLM-8800Z scanners
version_added: 1.0.0
description:
  - Runs C(refloq-cli inventory --json) and returns per scanner its state, UUID,
    firmware version and date stamp, whether it sleeps, and what an update
    would do.
  - Never locks a scanner and never writes to one; with I(password) it logs
    in first.  Runs the same in check mode.
  - Without any address, C(refloq-cli) searches the network (and adds C(USB)
    when a scanner answers there).
author:
  - Refloq developers
extends_documentation_fragment:
  - refloq.scanners.refloq_cli
  - refloq.scanners.refloq_cli.scanners
options:
  expected_version:
    description:
      - A version as C(refloq-cli inventory) prints it (C(2.31)); scanners that
        report it get the verdict C(current).
    type: str
attributes:
  check_mode:
    support: full
    description: Reads only; the same run as without check mode.
  diff_mode:
    support: none
    description: Nothing changes.
'''

EXAMPLES = r'''
- name: What is there, and which scanners still need 2.31
  refloq.scanners.refloq_scanner_info:
    addresses_file: /etc/refloq/floor2.txt
    password: "{{ scanner_password }}"
    expected_version: "2.31"
  register: fleet

- name: Every scanner answered
  ansible.builtin.assert:
    that: fleet.summary.unreachable == 0
'''

RETURN = r'''
scanners:
  description:
    - One entry per scanner as C(refloq-cli inventory --json) prints it
      (address, text, state, uuid, version, date_stamp, asleep, update, and
      login with a password); values not read are null.
  returned: always
  type: list
  elements: dict
summary:
  description: How many scanners have each C(update) verdict, and C(total).
  returned: always
  type: dict
  sample: {update: 2, current: 1, unreachable: 0, total: 3}
versions:
  description: The firmware version of each scanner by address.
  returned: always
  type: dict
  sample: {10.0.0.7: "2.30"}
rc:
  description: The exit code of refloq-cli (1 when a scanner did not answer).
  returned: always
  type: int
stderr_lines:
  description: What refloq-cli wrote to standard error.
  returned: always
  type: list
  elements: str
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.refloq.scanners.plugins.module_utils.refloq_cli import (
    CLI_OPTIONS,
    EXIT_USAGE,
    SCANNER_OPTIONS,
    check_common_params,
    exit_ok,
    find_cli,
    password_input,
    run_cli,
    target_args,
)

VERDICTS = ('update', 'current', 'refused', 'busy', 'recovery',
            'needs-password', 'unreachable')


def module_options():
    options = dict(expected_version=dict(type='str'))
    options.update(CLI_OPTIONS)
    options.update(SCANNER_OPTIONS)
    return options


def main():
    module = AnsibleModule(argument_spec=module_options(),
                           supports_check_mode=True)
    params = module.params
    check_common_params(module, require_target=False)
    cli = find_cli(module, params['cli_path'])

    stdin_text, password_args = password_input(params)
    argv = [cli, '--json', 'inventory'] + password_args
    if params['expected_version']:
        argv += ['--expect-version', params['expected_version']]
    run = run_cli(argv + target_args(params), stdin_text)

    scanners = [item for item in run.objects
                if 'address' in item and 'update' in item]
    summary = dict((name, 0) for name in VERDICTS)
    for scanner in scanners:
        verdict = scanner.get('update') or 'unknown'
        summary[verdict] = summary.get(verdict, 0) + 1
    summary['total'] = len(scanners)
    result = dict(
        changed=False, scanners=scanners, summary=summary,
        versions=dict((s['address'], s.get('version')) for s in scanners),
        rc=run.rc, stderr_lines=run.stderr_lines)
    error = run.error()
    if run.rc == EXIT_USAGE or error:
        message = (error or {}).get('message') or '; '.join(run.stderr_lines)
        module.fail_json(msg='refloq-cli refused the inventory: %s'
                         % (message or 'wrong usage or bad input'), **result)
    if run.rc not in (0, 1):
        module.fail_json(msg='refloq-cli inventory ended with exit code %s'
                         % run.rc, **result)
    exit_ok(module, result)


if __name__ == '__main__':
    main()
