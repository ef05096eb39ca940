#!/usr/bin/env python3
"""Writes a configuration that loads another one's lexicon, with settings changed.

    derive_config.py --base build/share/kavri-cwseg/ \
                     --out build/share/kavri-cwseg-variants/fast-simple/ \
                     --set kavri.engine=fast --set friso.mode=1

OUT/friso.ini is BASE/friso.ini with every key named by --set given its new
value (added when the base lacks it), and friso.lex_dir naming the base's
lexicon folder relative to OUT: friso joins a relative lex_dir to the folder
of the ini, so the derived configuration loads the very files of the base and
moves with the tree that holds both.  Nothing else is written.
"""

import argparse
import os
import re
import sys

INI = "friso.ini"
LEX_DIR_KEY = "friso.lex_dir"


def key_of(line):
    """The key of a friso.ini line, as friso reads it, or None for a line it skips."""
    if not line or line[0] in "# \t":
        return None
    return re.split(r"[ \t=]", line, maxsplit=1)[0]


def value_of(lines, key):
    for line in lines:
        if key_of(line) == key:
            return line.split("=", 1)[1].strip() if "=" in line else ""
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--base", required=True, help="the base configuration's folder")
    parser.add_argument("--out", required=True, help="the folder to write friso.ini to")
    parser.add_argument("--set", action="append", default=[], metavar="KEY=VALUE",
                        help="a setting of the derived configuration (repeatable)")
    args = parser.parse_args()

    with open(os.path.join(args.base, INI), encoding="utf-8") as f:
        lines = [line.rstrip("\r\n") for line in f]
    lex_dir = value_of(lines, LEX_DIR_KEY)
    if not lex_dir:
        sys.exit(f"derive_config.py: {args.base}{INI} names no {LEX_DIR_KEY}")
    lexicon = lex_dir if os.path.isabs(lex_dir) else os.path.join(args.base, lex_dir)
    relative = os.path.relpath(lexicon, args.out).replace(os.sep, "/") + "/"

    settings = {LEX_DIR_KEY: relative}
    for item in args.set:
        key, sep, value = item.partition("=")
        if not sep or not key.strip():
            sys.exit(f"derive_config.py: --set {item}: not KEY=VALUE")
        settings[key.strip()] = value.strip()

    kept = [line for line in lines if key_of(line) not in settings]
    kept += [f"{key} = {value}" for key, value in settings.items()]
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, INI), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(kept) + "\n")


if __name__ == "__main__":
    main()
