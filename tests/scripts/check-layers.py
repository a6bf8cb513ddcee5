#!/usr/bin/env python3
"""Keeps the layers of the product code true: which top-level folder may
include which, and where Qt may be used. Test, benchmark and fuzz code are not
product code and may include anything.

    check-layers.py SOURCE_ROOT

Prints every forbidden include with its file and line, and fails if there is one.
"""

import os
import re
import sys

# Every top-level folder of product code.
PRODUCT = ["Shared", "spindrel", "Core", "Platform", "Ingestion", "Adapters", "Actions", "Bridge",
           "Remote", "Conversation", "Usage", "Windows", "UI", "Characters", "Sound", "Onboarding",
           "App"]
# The folders that draw or wire the application: the only ones that may use Qt.
QT_FOLDERS = {"Windows", "UI", "Characters", "Sound", "Onboarding", "App"}

# Folders whose includes of ours are limited to a list of prefixes...
ONLY = {
    "Shared": ["Shared/"],
    "spindrel": ["spindrel/", "Shared/"],
    "Platform": ["Platform/", "Core/Runtime/", "Shared/"],
}
# ...and folders that may include anything of ours but these.
NEVER = {
    "Core": ["Ingestion/", "Adapters/", "Actions/", *(folder + "/" for folder in sorted(QT_FOLDERS))],
}
# Code of ours that the product never includes.
NOT_PRODUCT = ["tests/", "bench/", "fuzz/"]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
# Qt's own header names: <QtCore/QObject>, <QtQml>, <QObject>, <qqmlregistration.h>.
QT_HEADER = re.compile(r"^(Qt[A-Za-z0-9]*(/.*)?|Q[A-Z][A-Za-z0-9]*|q[a-z0-9_]+\.h)$")
SOURCE = (".cpp", ".hpp", ".h", ".cc", ".hh", ".ipp")


def problems(root):
    ours = set(PRODUCT) | {prefix.rstrip("/") for prefix in NOT_PRODUCT}
    for folder in PRODUCT:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCE):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        bracket, header = match.groups()
                        where = f"{relative}:{number}: "
                        if bracket == "<" and QT_HEADER.match(header) and folder not in QT_FOLDERS:
                            yield where + f"Qt header <{header}> outside the Qt folders"
                            continue
                        top = header.split("/", 1)[0]
                        if bracket != '"' or "/" not in header or top not in ours:
                            continue
                        if any(header.startswith(prefix) for prefix in NOT_PRODUCT):
                            yield where + f'"{header}" is not product code'
                        elif folder in ONLY and not any(header.startswith(p) for p in ONLY[folder]):
                            yield where + f'{folder} may include only {", ".join(ONLY[folder])}: "{header}"'
                        elif any(header.startswith(prefix) for prefix in NEVER.get(folder, [])):
                            yield where + f'{folder} may not include "{header}"'


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    found = list(problems(root))
    if found:
        print("includes that break the layers:", *found, sep="\n  ")
        return 1
    print("every include keeps to the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
