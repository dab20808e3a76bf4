# -*- coding: utf-8 -*-
# Copyright: Refloq developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):

    # Every module of the collection runs refloq-cli.
    DOCUMENTATION = r'''
options:
  cli_path:
    description:
      - Path of the C(refloq-cli) program on the host that runs it.
      - Without it, C(refloq-cli) is looked up on C(PATH).
      - The program must answer C(--version) before anything else is run.
    type: path
notes:
  - C(refloq-cli) runs on the host the task runs on (a site relay near the
    scanners, or localhost); the scanners are reached from there.
  - Set C(REFLOQ_TIME_SCALE), C(XDG_STATE_HOME) and the like with the task's
    C(environment) keyword; the module passes its environment on.
requirements:
  - refloq-cli on the host that runs the module
'''

    # The modules that talk to scanners.
    SCANNERS = r'''
options:
  addresses:
    description:
      - Scanner addresses, dotted IPv4 (C(10.0.0.7)) or C(USB).
      - The addresses of I(addresses_file) follow these.
    type: list
    elements: str
    default: []
  addresses_file:
    description:
      - A file on the host that runs C(refloq-cli) with one address per line;
        blank lines and everything after a C(#) are ignored.
      - C(-) (standard input) is not allowed, as standard input carries the
        password.
    type: path
  usb:
    description:
      - Also the scanner on USB (the address C(USB)).
    type: bool
    default: false
  password:
    description:
      - The scanners' login password.
      - Handed to C(refloq-cli --password-stdin) as the first line of its
        standard input, never on its command line; never logged.
      - Without it the empty password is used.
    type: str
'''
