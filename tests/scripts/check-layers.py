#!/usr/bin/env python3
"""Keeps the layers of the product code true: which folder may include which,
which third-party libraries each layer may use, and that no two sub-folders
include each other, however indirectly. Test, benchmark and fuzz code are not
product code and may include anything.

    check-layers.py SOURCE_ROOT

Every include is resolved as the compiler would find it (next to the including
file for the quoted form, then from the source root), so an angle-bracket,
quoted or relative include of one of our headers counts alike. An include that
is not ours is named by the library it belongs to; one of no known library
fails, so a new dependency is added to the table below on purpose.

Prints every forbidden include with its file and line, and fails if there is one.
"""

import os
import re
import sys

# Every top-level folder of product code.
PRODUCT = ["Shared", "spindrel", "Core", "Platform", "Ingestion", "Adapters", "Actions", "Bridge",
           "Remote", "Conversation", "Usage", "Windows", "UI", "Characters", "Sound", "Onboarding",
           "App"]
# The folders that draw or wire the application (brimlatch_ui): the only ones that may use Qt.
QT_FOLDERS = {"Windows", "UI", "Characters", "Sound", "Onboarding", "App"}
# The Qt-free library (brimlatch_core): it never sees the application's folders.
CORE_FOLDERS = {"Core", "Platform", "Ingestion", "Adapters", "Actions", "Bridge", "Remote",
                "Conversation", "Usage"}
# Code of ours that the product never includes.
NOT_PRODUCT = {"tests", "bench", "fuzz"}

# Folders whose includes of ours are limited to a list of prefixes...
ONLY = {
    "Shared": ["Shared/"],
    "spindrel": ["spindrel/", "Shared/"],
    "Platform": ["Platform/", "Core/Runtime/", "Shared/"],
}
# ...and folders that may include anything of ours but these.
NEVER = {folder: sorted(f + "/" for f in QT_FOLDERS) for folder in CORE_FOLDERS}
NEVER["Core"] = ["Ingestion/", "Adapters/", "Actions/", *NEVER["Core"]]
# The shell is the top: it builds the windows and views and hands them their
# services, so nothing it builds reaches back up to it.
NEVER.update({folder: ["App/"] for folder in QT_FOLDERS - {"App"}})

# The third-party libraries, by the headers they install.
STANDARD = {
    "algorithm", "any", "array", "atomic", "bit", "bitset", "cassert", "cctype", "cerrno",
    "cfenv", "cfloat", "charconv", "chrono", "cinttypes", "climits", "clocale", "cmath",
    "codecvt", "compare", "complex", "concepts", "coroutine", "csetjmp", "csignal", "cstdarg", "cstddef",
    "cstdint", "cstdio", "cstdlib", "cstring", "ctime", "cuchar", "cwchar", "cwctype", "deque",
    "exception", "execution", "expected", "filesystem", "format", "forward_list", "fstream",
    "functional", "initializer_list", "iomanip", "ios", "iosfwd", "iostream", "istream",
    "iterator", "limits", "list", "locale", "map", "memory", "memory_resource", "mutex", "new",
    "numbers", "numeric", "optional", "ostream", "queue", "random", "ranges", "ratio", "regex",
    "scoped_allocator", "set", "shared_mutex", "source_location", "span", "sstream", "stack",
    "stdexcept", "streambuf", "string", "string_view", "system_error", "tuple", "type_traits",
    "typeindex", "typeinfo", "unordered_map", "unordered_set", "utility", "valarray", "variant",
    "vector", "version",
    # The C library's own headers.
    "assert.h", "ctype.h", "errno.h", "float.h", "inttypes.h", "limits.h", "locale.h", "math.h",
    "setjmp.h", "signal.h", "stdarg.h", "stddef.h", "stdint.h", "stdio.h", "stdlib.h",
    "string.h", "time.h", "wchar.h", "wctype.h",
}
# Headers that start or wait on other threads: the hook helper runs none.
THREADS = {"thread", "future", "condition_variable", "stop_token", "semaphore", "latch",
           "barrier", "pthread.h", "threads.h"}
POSIX = {
    "dirent.h", "dlfcn.h", "fcntl.h", "fnmatch.h", "glob.h", "grp.h", "langinfo.h", "libgen.h",
    "malloc.h", "netdb.h", "poll.h", "pty.h", "pwd.h", "sched.h", "spawn.h", "strings.h",
    "syslog.h", "termios.h", "unistd.h", "utmp.h", "wordexp.h",
}
POSIX_FOLDERS = re.compile(r"^(sys|linux|netinet|arpa|net|asm|bits)/")
LIBRARIES = [
    # (name, pattern of the header names)
    ("nlohmann-json", re.compile(r"^nlohmann/")),
    ("simdjson", re.compile(r"^simdjson\.h$")),
    ("SQLite", re.compile(r"^sqlite3(ext)?\.h$")),
    ("ICU", re.compile(r"^unicode/")),
    ("PCRE2", re.compile(r"^pcre2\.h$")),
    ("libcurl", re.compile(r"^curl/")),
    ("libcrypto", re.compile(r"^openssl/")),
    ("md4c", re.compile(r"^md4c(-html)?\.h$")),
    ("xcb", re.compile(r"^xcb/")),
    ("Xlib", re.compile(r"^X11/")),
    ("libsndfile", re.compile(r"^sndfile\.h$")),
    # Qt's own header names: <QtCore/QObject>, <QtQml>, <QObject>, <qqmlregistration.h>.
    ("Qt", re.compile(r"^(Qt[A-Za-z0-9]*(/.*)?|Q[A-Z][A-Za-z0-9]*|q[a-z0-9_]+\.h)$")),
]

# Which libraries each layer may use.
HELPER_LIBRARIES = {"standard library", "POSIX", "nlohmann-json"}
CORE_LIBRARIES = HELPER_LIBRARIES | {"threads", "simdjson", "SQLite", "ICU", "PCRE2", "libcurl",
                                     "libcrypto", "md4c"}
MAY_USE = {
    "Shared": HELPER_LIBRARIES,
    "spindrel": HELPER_LIBRARIES,
    # X11 is reached in the platform layer only: through xcb, and through Xlib
    # for the toolkit's own connection.
    "Platform": CORE_LIBRARIES | {"xcb", "Xlib"},
    **{folder: CORE_LIBRARIES for folder in CORE_FOLDERS - {"Platform"}},
    **{folder: CORE_LIBRARIES | {"Qt"} for folder in QT_FOLDERS},
    # The desktop's Ogg and FLAC theme sounds are decoded for the player.
    "Sound": CORE_LIBRARIES | {"Qt", "libsndfile"},
}

# Sub-folders allowed to include each other, each with the reason it is not
# broken yet: (including folder, included folder). Keep this list short.
KNOWN_CIRCLES = {
}
# Single includes that break a rule above, each with the reason it is not
# mended yet: (including file, included file or header as written).
KNOWN_INCLUDES = {
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCE = (".cpp", ".hpp", ".h", ".cc", ".hh", ".ipp", ".inc")


def library(header):
    """The third-party library a header that is not ours belongs to, or None."""
    if header in THREADS:
        return "threads"
    if header in STANDARD:
        return "standard library"
    if header in POSIX or POSIX_FOLDERS.match(header):
        return "POSIX"
    for name, pattern in LIBRARIES:
        if pattern.match(header):
            return name
    return None


def resolve(root, including, bracket, header):
    """The file an include names, relative to the root, or None when it is
    not in the tree. Quoted includes are looked up next to the including file
    first, as the compiler does."""
    candidates = []
    if bracket == '"':
        candidates.append(os.path.join(root, os.path.dirname(including), header))
    candidates.append(os.path.join(root, header))
    for candidate in candidates:
        if os.path.isfile(candidate):
            found = os.path.relpath(os.path.realpath(candidate), os.path.realpath(root))
            if not found.startswith(".."):
                return found.replace(os.sep, "/")
    return None


def folder_of(path):
    """The sub-folder (two levels) a file of ours belongs to: "Core/Session"."""
    parts = path.split("/")
    return "/".join(parts[:2]) if len(parts) > 2 else parts[0]


def sources(root):
    for folder in PRODUCT:
        for directory, subdirectories, files in os.walk(os.path.join(root, folder)):
            subdirectories.sort()
            for name in sorted(files):
                if name.endswith(SOURCE):
                    path = os.path.join(directory, name)
                    yield os.path.relpath(path, root).replace(os.sep, "/")


def includes(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1), match.group(2)


def layer_problems(folder, where, shown, target):
    top = target.split("/", 1)[0]
    if top in NOT_PRODUCT:
        return [where + f"{shown} is not product code"]
    if top not in PRODUCT:
        return []
    if folder in ONLY and not any(target.startswith(p) for p in ONLY[folder]):
        return [where + f"{folder} may include only {', '.join(ONLY[folder])}: {shown}"]
    if any(target.startswith(prefix) for prefix in NEVER.get(folder, [])):
        return [where + f"{folder} may not include {shown} ({target})"]
    return []


def circles(edges):
    """The strongly connected groups of more than one folder (Tarjan)."""
    graph = {}
    for source, target in edges:
        graph.setdefault(source, set()).add(target)
        graph.setdefault(target, set())
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for successor in sorted(graph[node]):
            if successor not in index:
                visit(successor)
                low[node] = min(low[node], low[successor])
            elif successor in on_stack:
                low[node] = min(low[node], index[successor])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    sys.setrecursionlimit(max(10000, sys.getrecursionlimit()))
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return groups


def problems(root, known_circles=None, known_includes=None):
    known = KNOWN_CIRCLES if known_circles is None else known_circles
    allowed = KNOWN_INCLUDES if known_includes is None else known_includes
    used_allowances = set()
    edges = {}  # (folder, folder) -> the first include that makes it
    for path in sources(root):
        folder = path.split("/", 1)[0]
        for number, bracket, header in includes(root, path):
            where = f"{path}:{number}: "
            shown = f"<{header}>" if bracket == "<" else f'"{header}"'
            target = resolve(root, path, bracket, header)
            if (path, target or header) in allowed:
                used_allowances.add((path, target or header))
                continue
            if target is None:
                used = library(header)
                if used is None:
                    yield where + f"{shown} is neither ours nor of a known library"
                elif used not in MAY_USE[folder]:
                    yield where + f"{folder} may not use {used}: {shown}"
                continue
            yield from layer_problems(folder, where, shown, target)
            if target.split("/", 1)[0] in PRODUCT:
                edge = (folder_of(path), folder_of(target))
                if edge[0] != edge[1]:
                    edges.setdefault(edge, f"{path}:{number}")
    for path, included in allowed:
        if (path, included) not in used_allowances:
            yield f"known include {path} -> {included} no longer exists: take it off the list"
    for source, target in known:
        if (source, target) not in edges:
            yield f"known circle {source} -> {target} no longer exists: take it off the list"
    for group in circles(edge for edge in edges if edge not in known):
        members = set(group)
        inside = sorted((edge, first) for edge, first in edges.items()
                        if edge[0] in members and edge[1] in members and edge not in known)
        described = "".join(f"\n    {a} -> {b} ({first})" for (a, b), first in inside)
        yield f"folders that include each other: {', '.join(group)}{described}"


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
