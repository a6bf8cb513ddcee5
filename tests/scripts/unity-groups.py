#!/usr/bin/env python3
"""Groups a test program's sources for a unity build: files that define the
same file-local name (a helper in an unnamed namespace, a static function, a
test fixture class, a macro) never share a group, since one translation unit
cannot hold both definitions. Printed as CMake list items "file=group".

    unity-groups.py SOURCE_ROOT BATCH_SIZE FILE...

An edit of a product header recompiles every group holding a file that
includes it, so files that include the same widely used headers (the session
store, say) are put together: a store edit then rebuilds a few full groups
rather than many groups each holding one such file.

A name the scan misses makes the unity build fail to compile, never compile
wrongly; renaming one of the two definitions, or a smaller batch, mends it.
"""

import collections
import os
import re
import sys

COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
RAW_STRING = re.compile(r'R"(\w*)\((.*?)\)\1"', re.S)
STRING = re.compile(r'"(\\.|[^"\\\n])*"')
CHARACTER = re.compile(r"'(\\.|[^'\\\n])*'")
CLASS = re.compile(r"\b(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)\s*(?:final\s*)?(?::[^;{}]*)?\{")
FUNCTION = re.compile(r"(\w+)\s*\([^;{}()]*(?:\([^;{}()]*\)[^;{}()]*)*\)\s*(?:const\s*)?"
                      r"(?:noexcept\s*)?(?:->\s*[\w:<>,\s*&]+)?\{\}")
VARIABLE = re.compile(r"(\w+)\s*(?:\[[^\]]*\])?\s*(?:=[^=]|\{\}\s*[;,])")
# An alias may be declared again as the same thing, so it is kept with what it names.
ALIAS = re.compile(r"\b(?:using|namespace)\s+(\w+)\s*=\s*([^;]+);")
CONSTANT = re.compile(r"\b(?:const|constexpr)\b[^;{}()=]*?\b(\w+)\s*\([^;{}]*\)\s*;")
MACRO = re.compile(r"^\s*#\s*define\s+(\w+)", re.M)
STATIC = re.compile(r"^static\s+[\w:<>,&*\s]+?\b(\w+)\s*[(=\[{]", re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# Product headers reaching this share of a program's files or more order the
# files; rarer ones cost little when edited, and one in nearly every file is
# in every group whatever the order.
SHARED_AT_LEAST = 0.1
SHARED_AT_MOST = 0.7
NOT_NAMES = {"if", "for", "while", "switch", "return", "catch", "sizeof", "decltype", "operator",
             "static_assert", "alignof", "namespace", "TEST", "TEST_F", "TEST_P", "TYPED_TEST"}


def code_of(text):
    text = COMMENT.sub(" ", text)
    text = RAW_STRING.sub('""', text)
    text = STRING.sub('""', text)
    return CHARACTER.sub("''", text)


def namespace_levels(code):
    """The file's text at namespace level (inside no function or class), and
    the part of it in unnamed namespaces; nested blocks become "{}"."""
    anywhere, unnamed = [], []
    stack = []  # per open brace: "named", "unnamed" or "block"
    for index, character in enumerate(code):
        at_namespace_level = all(kind != "block" for kind in stack)
        if character == "{":
            opener = re.search(r"\bnamespace\s*(\w+(::\w+)*)?\s*$|\bextern\s*\"\"\s*$",
                               code[max(0, index - 120):index])
            kind = "block"
            if opener:
                kind = "unnamed" if opener.group(0).startswith("namespace") and not opener.group(1) \
                    else "named"
            if at_namespace_level and kind == "block":
                anywhere.append("{}")
                if "unnamed" in stack:
                    unnamed.append("{}")
            stack.append(kind)
            continue
        if character == "}":
            if stack:
                stack.pop()
            continue
        if at_namespace_level:
            anywhere.append(character)
            if "unnamed" in stack:
                unnamed.append(character)
    return "".join(anywhere), "".join(unnamed)


def local_names(text):
    """Each file-local name with what an alias names, or None for a definition."""
    code = code_of(text)
    anywhere, unnamed = namespace_levels(code)
    aliases = {name: " ".join(target.split()) for name, target in ALIAS.findall(anywhere)}
    anywhere, unnamed = ALIAS.sub(";", anywhere), ALIAS.sub(";", unnamed)
    names = set(CLASS.findall(anywhere)) | {"#" + name for name in MACRO.findall(code)}
    names |= set(STATIC.findall(anywhere))
    # Constants at namespace level are file-local wherever they are.
    anywhere, unnamed = CLASS.sub("{", anywhere), CLASS.sub("{", unnamed)
    names |= set(VARIABLE.findall(anywhere)) | set(CONSTANT.findall(anywhere))
    names |= set(FUNCTION.findall(unnamed))
    found = {name: None for name in names - NOT_NAMES}
    for name, target in aliases.items():
        found.setdefault(name, target)
    return found


def clash(first, second):
    return any(name in second and (kind is None or second[name] != kind)
               for name, kind in first.items())


class Headers:
    """Every header of ours a file includes, however indirectly: a quoted
    include resolved next to the including file, then from the source root."""

    def __init__(self, root):
        self.root = root
        self.known = {}

    def of(self, path):
        path = os.path.abspath(path)
        if path in self.known:
            return self.known[path]
        self.known[path] = set()  # an include cycle ends here
        found = set()
        try:
            with open(path, encoding="utf-8", errors="replace") as source:
                text = code_of_includes(source.read())
        except OSError:
            return found
        for name in INCLUDE.findall(text):
            for base in (os.path.dirname(path), self.root):
                candidate = os.path.normpath(os.path.join(base, name))
                if os.path.isfile(candidate):
                    found.add(candidate)
                    found |= self.of(candidate)
                    break
        self.known[path] = found
        return found


def code_of_includes(text):
    return COMMENT.sub(" ", text)


def order(files, headers):
    """The files with those that include the same widely used product headers
    next to each other, by path within."""
    tests = os.path.join(headers.root, "tests") + os.sep
    product = {path: {h for h in headers.of(path) if not h.startswith(tests)} for path in files}
    reach = collections.Counter(h for found in product.values() for h in found)
    shared = [h for h, count in sorted(reach.items(), key=lambda item: (-item[1], item[0]))
              if SHARED_AT_LEAST * len(files) <= count <= SHARED_AT_MOST * len(files)]
    return sorted(files, key=lambda path: (tuple(h not in product[path] for h in shared), path))


def groups(batch, files, headers=None):
    chosen = []  # [names, members]
    for path in order(files, headers) if headers else sorted(files):
        with open(path, encoding="utf-8", errors="replace") as source:
            names = local_names(source.read())
        for group in chosen:
            if len(group[1]) < batch and not clash(names, group[0]):
                group[0].update(names)
                group[1].append(path)
                break
        else:
            chosen.append([dict(names), [path]])
    return [members for _, members in chosen]


def main():
    root = os.path.abspath(sys.argv[1])
    batch = int(sys.argv[2])
    found = groups(batch, sys.argv[3:], Headers(root))
    items = [f"{path}={index}" for index, members in enumerate(found) for path in members]
    print(";".join(items), end="")


if __name__ == "__main__":
    main()
