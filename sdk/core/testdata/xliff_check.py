#!/usr/bin/python3
"""Reads XLIFF files with translate-toolkit and compares their units with the
expectation written by the C++ side (a JSON list of files, each with its
target language and its units: source, target or null, state or null)."""
import json
import sys

from translate.storage import xliff


def read(path):
    store = xliff.xlifffile.parsefile(path)
    units = []
    for unit in store.units:
        if unit.isheader():
            continue
        element = unit.xmlelement
        target = element.find(store.namespaced("target"))
        units.append({
            "source": unit.source,
            "target": None if target is None else (unit.target or ""),
            "state": None if target is None else target.get("state"),
        })
    return store.gettargetlanguage(), units


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        expected = json.load(f)
    failures = 0
    for entry in expected:
        language, units = read(entry["file"])
        if language != entry["targetLanguage"]:
            print(f"{entry['file']}: target-language {language!r}, expected {entry['targetLanguage']!r}")
            failures += 1
        if units != entry["units"]:
            print(f"{entry['file']}: units differ")
            for mine, theirs in zip(entry["units"], units):
                if mine != theirs:
                    print(f"  expected {mine}\n  read     {theirs}")
            if len(units) != len(entry["units"]):
                print(f"  {len(entry['units'])} units expected, {len(units)} read")
            failures += 1
    print(f"{len(expected)} files checked, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
