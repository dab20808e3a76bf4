# -*- coding: utf-8 -*-
# Copyright: Refloq developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)
"""Runs a module of the collection in-process against the stand-in
refloq-cli (fake-refloq-cli, which runs fake_refloq_cli.py): its real output (after no_log masking),
and every call the stand-in recorded."""

from __future__ import absolute_import, division, print_function

import json
import os
import sys

import pytest

__metaclass__ = type

HERE = os.path.dirname(os.path.abspath(__file__))
# The folder that holds ansible_collections/, so that the modules' imports
# resolve when pytest runs outside ansible-test.
COLLECTIONS_ROOT = os.path.abspath(os.path.join(HERE, *(['..'] * 5)))
if COLLECTIONS_ROOT not in sys.path:
    sys.path.insert(0, COLLECTIONS_ROOT)

FAKE_CLI = os.path.join(HERE, 'fake-refloq-cli')


class FakeCli(object):
    def __init__(self, tmp_path, monkeypatch):
        self.path = FAKE_CLI
        self.tmp_path = tmp_path
        self.log = str(tmp_path / 'calls.jsonl')
        self.play_file = str(tmp_path / 'play.json')
        monkeypatch.setenv('FAKE_REFLOQ_LOG', self.log)
        monkeypatch.setenv('FAKE_REFLOQ_PLAY', self.play_file)
        monkeypatch.setenv('FAKE_REFLOQ_PYTHON', sys.executable)
        self.play({})

    def play(self, play):
        with open(self.play_file, 'w') as handle:
            json.dump(play, handle)

    def calls(self):
        """Every call but --version: dicts of argv and stdin."""
        if not os.path.exists(self.log):
            return []
        with open(self.log) as handle:
            return [json.loads(line) for line in handle if line.strip()]

    def run(self, main, args, check_mode=False, diff=False):
        """Runs `main` with `args`; the module's JSON result as the task
        sees it."""
        from ansible.module_utils import basic
        from ansible.module_utils.common import warnings
        from ansible.module_utils.common.text.converters import to_bytes
        full = dict(args)
        full.setdefault('cli_path', self.path)
        full.update(_ansible_check_mode=check_mode, _ansible_diff=diff,
                    _ansible_remote_tmp=str(self.tmp_path),
                    _ansible_keep_remote_files=False)
        basic._ANSIBLE_ARGS = to_bytes(json.dumps(
            dict(ANSIBLE_MODULE_ARGS=full)))
        warnings._global_warnings[:] = []
        warnings._global_deprecations[:] = []
        out = _Capture()
        saved = sys.stdout
        sys.stdout = out
        try:
            with pytest.raises(SystemExit):
                main()
        finally:
            sys.stdout = saved
            basic._ANSIBLE_ARGS = None
        result = json.loads(out.text())
        # What Ansible's task executor makes of a result without `failed`.
        if 'failed' not in result:
            result['failed'] = result.get('rc') not in (None, 0, '0')
        return result


class _Capture(object):
    """Standard output as exit_json writes it (text, then flush)."""

    def __init__(self):
        self.parts = []

    def write(self, text):
        self.parts.append(text)

    def flush(self):
        pass

    def text(self):
        return ''.join(self.parts)


@pytest.fixture
def fake_cli(tmp_path, monkeypatch):
    return FakeCli(tmp_path, monkeypatch)
