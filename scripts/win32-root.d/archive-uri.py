#!/usr/bin/env python3
"""Prints the address of the first source of Debian's main archive for a suite in the machine's
apt sources (one-line .list files and deb822 .sources files); prints nothing when there is none.

    archive-uri.py SUITE [APT_FOLDER]       APT_FOLDER: /etc/apt unless given
"""
import glob
import sys


def one_line_sources(text):
    """(uri, suites, components) of each "deb" line of a one-line sources file."""
    for line in text.splitlines():
        words = line.split("#", 1)[0].split()
        if not words or words[0] != "deb":
            continue
        words = words[1:]
        if words and words[0].startswith("["):  # options: [ signed-by=... ]
            while words and not words[0].endswith("]"):
                words = words[1:]
            words = words[1:]
        if len(words) >= 3:
            yield words[0], [words[1]], words[2:]


def deb822_sources(text):
    """(uri, suites, components) of each enabled "deb" stanza of a deb822 sources file."""
    for stanza in text.split("\n\n"):
        fields = {}
        for line in stanza.splitlines():
            if line.startswith("#") or ":" not in line:
                continue
            name, value = line.split(":", 1)
            fields[name.strip().lower()] = value.split()
        if "deb" not in fields.get("types", []) or fields.get("enabled", ["yes"])[0] == "no":
            continue
        for uri in fields.get("uris", []):
            yield uri, fields.get("suites", []), fields.get("components", [])


def read(path):
    try:
        return open(path, encoding="utf-8").read()
    except OSError:
        return None


def main(suite, apt="/etc/apt"):
    parts = apt + "/sources.list.d"
    files = [(apt + "/sources.list", one_line_sources)]
    files += [(p, one_line_sources) for p in sorted(glob.glob(parts + "/*.list"))]
    files += [(p, deb822_sources) for p in sorted(glob.glob(parts + "/*.sources"))]
    for path, parse in files:
        text = read(path)
        if text is None:
            continue
        for uri, suites, components in parse(text):
            if suite in suites and "main" in components:
                print(uri.rstrip("/"))
                return


if __name__ == "__main__":
    main(*sys.argv[1:3])
