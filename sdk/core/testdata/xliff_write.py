#!/usr/bin/python3
"""Writes an XLIFF file with translate-toolkit, as a translator's tools would:
argv[1] the output file, argv[2] the target language, then source=target pairs.
Its targets carry no xml:lang of their own."""
import sys

from translate.storage import xliff


def main():
    store = xliff.xlifffile(sourcelanguage="en-US", targetlanguage=sys.argv[2])
    for pair in sys.argv[3:]:
        source, target = pair.split("=", 1)
        store.addsourceunit(source).target = target
    with open(sys.argv[1], "wb") as f:
        f.write(bytes(store))
    return 0


if __name__ == "__main__":
    sys.exit(main())
