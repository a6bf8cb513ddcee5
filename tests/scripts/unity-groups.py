#!/usr/bin/env python3
"""Groups a test program's sources for a unity build: files that define the
same file-local name (a helper in an unnamed namespace, a static function, a
test fixture class, a macro) never share a group, since one translation unit
cannot hold both definitions. Printed as CMake list items "file=group".

    unity-groups.py BATCH_SIZE FILE...

A name the scan misses makes the unity build fail to compile, never compile
wrongly; renaming one of the two definitions, or a smaller batch, mends it.
"""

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


def groups(batch, files):
    chosen = []  # [names, members]
    for path in sorted(files):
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
    batch = int(sys.argv[1])
    items = [f"{path}={index}" for index, members in enumerate(groups(batch, sys.argv[2:]))
             for path in members]
    print(";".join(items), end="")


if __name__ == "__main__":
    main()
