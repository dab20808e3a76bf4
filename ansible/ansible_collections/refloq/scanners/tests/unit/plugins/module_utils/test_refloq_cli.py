# -*- coding: utf-8 -*-
# Copyright: Refloq developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)
"""The shared pieces that judge refloq-cli's output."""

from __future__ import absolute_import, division, print_function

import pytest

from ansible_collections.refloq.scanners.plugins.module_utils import refloq_cli

__metaclass__ = type


@pytest.mark.parametrize('line,parsed', [
    ('{"address": "10.0.0.7", "text": "Success."}',
     {'address': '10.0.0.7', 'text': 'Success.'}),
    ('  {"message": "x"}  ', {'message': 'x'}),
    ('{"address": "10.0.0.7", "te', None),  # cut off
    ('[1, 2]', None),
    ('10.0.0.7\tReady', None),
    ('', None),
])
def test_parse_json_line(line, parsed):
    assert refloq_cli.parse_json_line(line) == parsed


@pytest.mark.parametrize('content,error', [
    (None, 'could not be read'),
    (b'', 'is empty'),
    (b'{"scanners": [', 'is not JSON'),
    (b'{"package": {}}', 'no list of scanners'),
    (b'\xff\xfe', 'not UTF-8'),
])
def test_read_report_names_what_is_wrong(tmp_path, content, error):
    path = tmp_path / 'run.json'
    if content is not None:
        path.write_bytes(content)
    report, message = refloq_cli.read_report(str(path))
    assert report is None
    assert error in message


def test_unknown_outcomes_fail():
    scanners = [{'outcome': o} for o in (
        'updated', 'current', 'refused', 'would-update', 'failed',
        'cancelled', 'not-started', 'skipped', 'exploded', None)]
    assert [s['outcome'] for s in refloq_cli.failed_scanners(scanners)] == [
        'failed', 'cancelled', 'not-started', 'skipped', 'exploded', None]
    summary = refloq_cli.summarize(scanners)
    assert summary['total'] == 10
    assert summary['exploded'] == 1 and summary['unknown'] == 1
