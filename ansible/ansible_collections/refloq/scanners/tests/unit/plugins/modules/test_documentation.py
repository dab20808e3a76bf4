# -*- coding: utf-8 -*-
# Copyright: Refloq developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)
"""Each module's documentation (with its fragments) says what its
module takes, and its examples use only documented options: the
part of validate-modules that needs no packages from outside Debian."""

from __future__ import absolute_import, division, print_function

import pytest
import yaml

from ansible_collections.refloq.scanners.plugins.doc_fragments import (
    refloq_cli as fragments,
)
from ansible_collections.refloq.scanners.plugins.modules import (
    refloq_history_info,
    refloq_scanner_info,
    refloq_update,
)

__metaclass__ = type

MODULES = [refloq_update, refloq_scanner_info, refloq_history_info]
FRAGMENTS = {
    'refloq.scanners.refloq_cli': fragments.ModuleDocFragment.DOCUMENTATION,
    'refloq.scanners.refloq_cli.scanners': fragments.ModuleDocFragment.SCANNERS,
}


def documented_options(module):
    doc = yaml.safe_load(module.DOCUMENTATION)
    options = dict(doc.get('options') or {})
    for name in doc.get('extends_documentation_fragment', []):
        options.update(yaml.safe_load(FRAGMENTS[name]).get('options') or {})
    return doc, options


@pytest.mark.parametrize('module', MODULES, ids=lambda m: m.__name__)
def test_documentation_matches_the_module_options(module):
    doc, options = documented_options(module)
    known = module.module_options()
    assert doc['module'] == module.__name__.rsplit('.', 1)[-1]
    assert sorted(options) == sorted(known)
    for name, arg in known.items():
        documented = options[name]
        assert documented.get('type', 'str') == arg.get('type', 'str'), name
        assert documented.get('default') == arg.get('default'), name
        assert documented.get('choices') == arg.get('choices'), name
        assert documented.get('elements') == arg.get('elements'), name
        assert documented.get('description'), name
    yaml.safe_load(module.RETURN)


@pytest.mark.parametrize('module', MODULES, ids=lambda m: m.__name__)
def test_examples_use_documented_options(module):
    _, options = documented_options(module)
    name = 'refloq.scanners.' + module.__name__.rsplit('.', 1)[-1]
    tasks = [t for t in yaml.safe_load(module.EXAMPLES) if name in t]
    assert tasks
    for task in tasks:
        assert set(task[name]) <= set(options), task['name']


def test_the_password_is_never_logged():
    for module in MODULES:
        known = module.module_options()
        if 'password' in known:
            assert known['password'].get('no_log') is True
