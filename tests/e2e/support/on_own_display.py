#!/usr/bin/env python3
"""Runs a command with DISPLAY set to an X display of its own (own_display: a private Xvfb, or
the display that VX_TEST_DISPLAY names), so that a test that clicks and types into windows
shares its pointer, focus and keyboard with no other test. Exits with the command's exit code.

    on_own_display.py COMMAND [ARGS...]
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support  # noqa: E402


def main(command):
    xvfb, display = e2e_support.own_display()
    try:
        return subprocess.call(command, env=dict(os.environ, DISPLAY=display))
    finally:
        if xvfb is not None:
            xvfb.kill()
            xvfb.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
