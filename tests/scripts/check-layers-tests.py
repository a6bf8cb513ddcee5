#!/usr/bin/env python3
"""The layer check's own cases: small source trees it must pass or fail.

    check-layers-tests.py
"""

import importlib.util
import os
import tempfile
import unittest

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("check_layers", os.path.join(here, "check-layers.py"))
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)

# Headers every case may include; their own includes keep to the layers.
BASE = {
    "Shared/Text/Trim.hpp": "#pragma once\n#include <string>\n",
    "Core/Runtime/MainActor.hpp": '#pragma once\n#include "Shared/Text/Trim.hpp"\n',
    "Core/Session/Card.hpp": "#pragma once\n#include <optional>\n",
    "UI/Notch/NotchView.hpp": "#pragma once\n#include <QtQuick/QQuickItem>\n",
    "tests/Support/Fixture.hpp": "#pragma once\n",
}

# (name, files added to the base tree, what the failure names or None to pass)
CASES = [
    ("the base tree", {}, None),
    ("Core uses the standard library, POSIX, SQLite and ICU",
     {"Core/Store/Store.cpp": "#include <sqlite3.h>\n#include <unicode/brkiter.h>\n"
                              "#include <sys/stat.h>\n#include <thread>\n#include <vector>\n"},
     None),
    ("a relative include of a header of a lower layer",
     {"Core/Session/Card.cpp": '#include "../../Shared/Text/Trim.hpp"\n#include "Card.hpp"\n'},
     None),
    ("Qt in the UI folders", {"UI/Notch/NotchView.cpp": "#include <QObject>\n"}, None),
    ("the platform layer uses xcb", {"Platform/Desktop/X11.cpp": "#include <xcb/xcb.h>\n"}, None),
    ("an angle-bracket Qt include outside the Qt folders",
     {"Core/Store/Store.cpp": "#include <QtCore/QObject>\n"}, "Core may not use Qt: <QtCore/QObject>"),
    ("a short Qt header name outside the Qt folders",
     {"Ingestion/Hooks/Hook.cpp": "#include <QString>\n"}, "Ingestion may not use Qt"),
    ("a quoted Qt include outside the Qt folders",
     {"Adapters/Hook/Hook.cpp": '#include "QtCore/QObject"\n'}, 'Adapters may not use Qt: "QtCore/QObject"'),
    ("a relative include of a Qt view from the Qt-free library",
     {"Core/Store/Store.cpp": '#include "../../UI/Notch/NotchView.hpp"\n'},
     'Core may not include "../../UI/Notch/NotchView.hpp" (UI/Notch/NotchView.hpp)'),
    ("an angle-bracket include of a Qt view from the Qt-free library",
     {"Usage/Model/Usage.cpp": "#include <UI/Notch/NotchView.hpp>\n"}, "Usage may not include <UI/Notch"),
    ("Adapters including UI", {"Adapters/Hook/Hook.cpp": '#include "UI/Notch/NotchView.hpp"\n'},
     "Adapters may not include"),
    ("a view reaching up to the shell",
     {"App/Shell/Services.hpp": "#pragma once\n",
      "UI/Pickers/Pickers.cpp": '#include "App/Shell/Services.hpp"\n'},
     'UI may not include "App/Shell/Services.hpp"'),
    ("Core including Ingestion", {"Ingestion/Hooks/Hook.hpp": "#pragma once\n",
                                  "Core/Store/Store.cpp": '#include "Ingestion/Hooks/Hook.hpp"\n'},
     "Core may not include"),
    ("Platform including more of Core than its runtime",
     {"Platform/Display/Screen.cpp": '#include "Core/Session/Card.hpp"\n'},
     "Platform may include only"),
    ("Shared including Core by a relative path",
     {"Shared/Text/Trim.cpp": '#include "../../Core/Session/Card.hpp"\n'}, "Shared may include only"),
    ("Shared including SQLite", {"Shared/Files/Store.cpp": "#include <sqlite3.h>\n"},
     "Shared may not use SQLite: <sqlite3.h>"),
    ("Shared including ICU", {"Shared/Text/Trim.cpp": "#include <unicode/uchar.h>\n"},
     "Shared may not use ICU: <unicode/uchar.h>"),
    ("Shared starting a thread", {"Shared/Processes/Run.cpp": "#include <thread>\n"},
     "Shared may not use threads: <thread>"),
    ("the helper waiting on a thread", {"spindrel/main.cpp": "#include <future>\n"},
     "spindrel may not use threads"),
    ("xcb outside the platform layer", {"Windows/Panel/Panel.cpp": "#include <xcb/xcb.h>\n"},
     "Windows may not use xcb"),
    ("a header of no known library", {"Core/Store/Store.cpp": "#include <boost/optional.hpp>\n"},
     "neither ours nor of a known library"),
    ("product code including the tests' support",
     {"Core/Store/Store.cpp": '#include "tests/Support/Fixture.hpp"\n'}, "is not product code"),
    ("two sub-folders including each other",
     {"Core/Payload/Payload.hpp": '#pragma once\n#include "Core/Session/Card.hpp"\n',
      "Core/Session/Event.hpp": '#pragma once\n#include "../Payload/Payload.hpp"\n'},
     "folders that include each other: Core/Payload, Core/Session"),
    ("a circle through three folders",
     {"UI/Edge/Strip.hpp": '#pragma once\n#include "App/Shell/Services.hpp"\n',
      "App/Shell/Services.hpp": '#pragma once\n#include "Windows/Panel/Panel.hpp"\n',
      "Windows/Panel/Panel.hpp": '#pragma once\n#include <UI/Edge/Strip.hpp>\n'},
     "folders that include each other: App/Shell, UI/Edge, Windows/Panel"),
    ("a chain of folders that is no circle",
     {"App/Shell/Services.hpp": '#pragma once\n#include "Windows/Panel/Panel.hpp"\n',
      "Windows/Panel/Panel.hpp": '#pragma once\n#include "UI/Edge/Strip.hpp"\n',
      "UI/Edge/Strip.hpp": '#pragma once\n#include "Core/Session/Card.hpp"\n'},
     None),
]


def write_tree(root, files):
    for path, text in {**BASE, **files}.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as file:
            file.write(text)


class CheckLayersTests(unittest.TestCase):
    def test_fixture_trees(self):
        for name, files, failure in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, files)
                found = list(check_layers.problems(root, known_circles={}, known_includes={}))
                if failure is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(any(failure in problem for problem in found),
                                    f"expected {failure!r} among {found}")

    def test_a_known_circle_passes_and_a_stale_one_fails(self):
        circle = {"Core/Payload/Payload.hpp": '#pragma once\n#include "Core/Session/Card.hpp"\n',
                  "Core/Session/Event.hpp": '#pragma once\n#include "Core/Payload/Payload.hpp"\n'}
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, circle)
            known = {("Core/Session", "Core/Payload"): "being moved"}
            self.assertEqual(list(check_layers.problems(root, known, {})), [])
            os.remove(os.path.join(root, "Core/Session/Event.hpp"))
            found = list(check_layers.problems(root, known, {}))
            self.assertEqual(len(found), 1)
            self.assertIn("no longer exists", found[0])


    def test_a_known_include_passes_and_a_stale_one_fails(self):
        files = {"App/Shell/Services.hpp": "#pragma once\n",
                 "UI/Notch/Menu.cpp": '#include "App/Shell/Services.hpp"\n'}
        known = {("UI/Notch/Menu.cpp", "App/Shell/Services.hpp"): "being injected"}
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, files)
            self.assertEqual(list(check_layers.problems(root, {}, known)), [])
            os.remove(os.path.join(root, "UI/Notch/Menu.cpp"))
            found = list(check_layers.problems(root, {}, known))
            self.assertEqual(len(found), 1)
            self.assertIn("no longer exists", found[0])


if __name__ == "__main__":
    unittest.main()
