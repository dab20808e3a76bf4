#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: Refloq developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: refloq_history_info
short_description: Read the jobs of earlier firmware updates
version_added: 1.0.0
description:
  - Runs C(refloq-cli history --json) and returns the jobs of earlier updates run on
    this host, oldest first, all of them or those of one scanner.
  - Reads only; runs the same in check mode.
  - The history is C($XDG_STATE_HOME/refloq/history.jsonl) (else
    C(~/.local/state/refloq/history.jsonl)) of the user the task runs as.
author:
  - Refloq developers
extends_documentation_fragment:
  - refloq.scanners.refloq_cli
options:
  scanner:
    description:
      - Only the jobs of this scanner, by address or UUID.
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
- name: Every job one scanner has had
  refloq.scanners.refloq_history_info:
    scanner: 10.0.0.7
  register: history

- name: Its last outcome
  ansible.builtin.debug:
    msg: "{{ (history.entries | last).outcome }}"
'''

RETURN = r'''
entries:
  description:
    - The history's lines, oldest first; each a scanner's object of a run's
      report with run_started, package_sha256 and dry_run added.
  returned: always
  type: list
  elements: dict
rc:
  description: The exit code of refloq-cli.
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
    exit_ok,
    find_cli,
    run_cli,
)


def module_options():
    options = dict(scanner=dict(type='str'))
    options.update(CLI_OPTIONS)
    return options


def main():
    module = AnsibleModule(argument_spec=module_options(),
                           supports_check_mode=True)
    cli = find_cli(module, module.params['cli_path'])
    argv = [cli, '--json', 'history']
    if module.params['scanner']:
        argv.append(module.params['scanner'])
    run = run_cli(argv)
    result = dict(changed=False, entries=[], rc=run.rc,
                  stderr_lines=run.stderr_lines)
    error = run.error()
    if run.rc != 0 or error:
        message = (error or {}).get('message') or '; '.join(run.stderr_lines)
        module.fail_json(msg='refloq-cli history failed (exit code %s): %s'
                         % (run.rc, message or 'no message'), **result)
    result['entries'] = run.objects
    if run.unparsed:
        module.warn('%d history lines were not JSON objects'
                    % len(run.unparsed))
    exit_ok(module, result)


if __name__ == '__main__':
    main()
