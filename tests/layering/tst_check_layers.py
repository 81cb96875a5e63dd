#!/usr/bin/env python3
"""The layering check against small trees: three libraries low < mid < high, a test and a fuzz
target, each planted fault once; then window modules (Qt Widgets, Qt Quick) outside window
libraries, and links to libraries whose headers nothing includes.
Usage: tst_check_layers.py PATH/TO/check-layers.py"""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = None

TABLE = """# Layers

| layer | target | folder | links |
|---|---|---|---|
| 0 | `low` | `low/` | |
| 0 | `side` | `side/` | |
| 1 | `mid` | `mid/` | `low` `side` |
| 2 | `high` | `high/` | `mid` |
"""


def library(name, links='', extra=''):
    text = ('add_library(%s STATIC %s.h %s.cpp)\n'
            'target_include_directories(%s PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})\n' % (name, name, name, name))
    if links:
        text += 'target_link_libraries(%s %s)\n' % (name, links)
    return text + extra


def base_tree():
    return {
        'CMakeLists.txt': 'add_subdirectory(low)\nadd_subdirectory(side)\nadd_subdirectory(mid)\n'
                          'add_subdirectory(high)\nadd_subdirectory(tests)\n',
        'docs/architecture.md': TABLE,
        'low/CMakeLists.txt': library('low', 'PUBLIC Qt6::Core'),
        'low/low.h': '#pragma once\n#include <QString>\n',
        'low/low.cpp': '#include "low.h"\n',
        'side/CMakeLists.txt': library('side'),
        'side/side.h': '#pragma once\n',
        'side/side.cpp': '#include "side.h"\n',
        'mid/CMakeLists.txt': library('mid', 'PUBLIC low PRIVATE side'),
        'mid/mid.h': '#pragma once\n#include "low.h"\n',
        'mid/mid.cpp': '#include "mid.h"\n#include "side.h"\n',
        'high/CMakeLists.txt': library('high', 'PUBLIC mid'),
        'high/high.h': '#pragma once\n#include "mid.h"\n',
        # low's header through mid's PUBLIC link: allowed.
        'high/high.cpp': '#include "high.h"\n#include "low.h"\n',
        'tests/CMakeLists.txt': 'lumora_add_test(tst_mid SOURCES tst_mid.cpp helper.h LIBS mid GUI)\n',
        'tests/helper.h': '#pragma once\n#include "mid.h"\n',
        'tests/tst_mid.cpp': '#include "helper.h"\n',
        'fuzz/CMakeLists.txt': 'lumora_add_fuzzer(fuzz_mid LIBS mid)\n',
        'fuzz/fuzz_mid.cpp': '#include "mid.h"\n#include "low.h"\n',
    }


def write(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as fh:
            fh.write(text)


def run(files):
    with tempfile.TemporaryDirectory() as root:
        write(root, files)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckLayers(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, out = run(base_tree())
        self.assertEqual(code, 0, out)
        self.assertIn('follow the layer table', out)

    def test_planted_faults(self):
        # (what is planted, files changed, text the report must hold)
        cases = [
            ('upward include in a source', {'low/low.cpp': '#include "low.h"\n#include "high.h"\n'},
             'low/low.cpp:2: low includes "high.h" of high, which it does not link'),
            ('upward include in a header', {'mid/mid.h': '#pragma once\n#include "low.h"\n#include "high.h"\n'},
             'mid/mid.h:3: mid includes "high.h" of high'),
            ('include by relative path', {'low/low.cpp': '#include "../high/high.h"\n'},
             'low/low.cpp:1: low includes "../high/high.h" of high'),
            ('header of a library linked PRIVATE below', {'high/high.cpp': '#include "side.h"\n'},
             'high/high.cpp:1: high includes "side.h" of side'),
            ('upward include through a test helper', {'tests/helper.h': '#pragma once\n#include "high.h"\n'},
             'tests/helper.h:2: tst_mid includes "high.h" of high'),
            ('fuzz harness includes a library it does not link', {'fuzz/fuzz_mid.cpp': '#include "high.h"\n'},
             'fuzz/fuzz_mid.cpp:1: fuzz_mid includes "high.h" of high, which it does not link'),
            # The table follows the link line, so the layer is the only fault.
            ('upward link', {'low/CMakeLists.txt': library('low', 'PUBLIC high'),
                             'low/low.cpp': '#include "low.h"\n#include "high.h"\n',
                             'docs/architecture.md': TABLE.replace('| `low/` | |', '| `low/` | `high` |')},
             'low/CMakeLists.txt: low (layer 0) links high (layer 2), which is not below it'),
            ('link within one layer', {'side/CMakeLists.txt': library('side', 'PUBLIC low'),
                                       'side/side.cpp': '#include "side.h"\n#include "low.h"\n',
                                       'docs/architecture.md': TABLE.replace('| `side/` | |', '| `side/` | `low` |')},
             'side/CMakeLists.txt: side (layer 0) links low (layer 0)'),
            ('table names a link the line lacks',
             {'docs/architecture.md': TABLE.replace('| `high/` | `mid` |', '| `high/` | `mid` `low` |')},
             'docs/architecture.md:8: row of high names low, mid, its link line in high/CMakeLists.txt names mid'),
            ('library without a row', {'docs/architecture.md': TABLE.replace('| 0 | `side` | `side/` | |\n', '')},
             'docs/architecture.md: library side (side/CMakeLists.txt) has no row in the layer table'),
            ('row without a library',
             {'docs/architecture.md': TABLE + '| 3 | `gone` | `gone/` | |\n'},
             'docs/architecture.md:9: gone is in the layer table but no CMakeLists.txt builds it'),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                files = base_tree()
                files.update(change)
                code, out = run(files)
                self.assertEqual(code, 1, out)
                self.assertIn('layering: ' + expected, out)
                self.assertIn('1 problem(s)', out)

    def test_window_modules_and_unused_links(self):
        # (what is planted, files changed, texts the report must hold; none: the tree passes)
        ui_row = '| 2 | `mid_ui` | `mid/ui/` | `mid` |\n'
        ui_tree = {
            'CMakeLists.txt': base_tree()['CMakeLists.txt'] + 'add_subdirectory(mid/ui)\n',
            'docs/architecture.md': TABLE + ui_row,
            'mid/ui/CMakeLists.txt': library('mid_ui', 'PUBLIC mid Qt6::Widgets Qt6::Quick'),
            'mid/ui/mid_ui.h': '#pragma once\n#include "mid.h"\n',
            'mid/ui/mid_ui.cpp': '#include "mid_ui.h"\n',
        }
        high_on_ui = dict(ui_tree, **{
            'high/CMakeLists.txt': library('high', 'PUBLIC mid_ui'),
            'high/high.h': '#pragma once\n#include "mid_ui.h"\n',
            'docs/architecture.md': TABLE.replace('| 2 | `high` | `high/` | `mid` |', '| 3 | `high` | `high/` | `mid_ui` |')
                                    + ui_row,
        })
        cases = [
            ('engine links Qt Widgets', {'mid/CMakeLists.txt': library('mid', 'PUBLIC low Qt6::Widgets PRIVATE side')},
             ['mid/CMakeLists.txt: mid links Qt6::Widgets, which only window libraries (named *_ui) may link',
              'high/CMakeLists.txt: high links Qt6::Widgets through mid, which only window libraries']),
            ('engine links Qt Quick privately', {'low/CMakeLists.txt': library('low', 'PUBLIC Qt6::Core PRIVATE Qt6::QuickWidgets')},
             ['low/CMakeLists.txt: low links Qt6::QuickWidgets, which only window libraries (named *_ui) may link']),
            ('a *_ui library may link them', ui_tree, None),
            ('a named window library may link them',
             {'CMakeLists.txt': base_tree()['CMakeLists.txt'] + 'add_subdirectory(shell)\n',
              'docs/architecture.md': TABLE + '| 3 | `shell` | `shell/` | `high` |\n',
              'shell/CMakeLists.txt': library('shell', 'PUBLIC high Qt6::Widgets Qt6::WebEngineWidgets'),
              'shell/shell.h': '#pragma once\n', 'shell/shell.cpp': '#include "shell.h"\n#include "high.h"\n'}, None),
            ('engine gets Qt Widgets through a window library', high_on_ui,
             ['high/CMakeLists.txt: high links Qt6::Quick through mid_ui, which only window libraries',
              'high/CMakeLists.txt: high links Qt6::Widgets through mid_ui, which only window libraries']),
            ('link whose headers nothing includes', {'mid/mid.cpp': '#include "mid.h"\n'},
             ['mid/CMakeLists.txt: mid links side, but none of its files includes a header of side']),
            ('a header the library does not list counts as its own',
             {'mid/mid.cpp': '#include "mid.h"\n#include "detail.h"\n', 'mid/detail.h': '#pragma once\n#include "side.h"\n'},
             None),
            ('engine includes Widgets headers in angle form',
             {'mid/mid.cpp': '#include "mid.h"\n#include "side.h"\n#include <QtWidgets/QMessageBox>\n',
              'low/low.h': '#pragma once\n#include <QString>\n#include <QDialog>\n#include <qquickitem.h>\n'},
             ['mid/mid.cpp:3: mid includes <QtWidgets/QMessageBox>, which only window libraries',
              'low/low.h:3: low includes <QDialog>, which only window libraries',
              'low/low.h:4: low includes <qquickitem.h>, which only window libraries']),
            ('engine class on a widget base',
             {'low/low.h': '#pragma once\nclass Box final : public QObject, protected QDialog\n{\n};\n'
                           'template <typename T>\nclass View : public ::QWidget {\n};\n'},
             ['low/low.h:2: low derives from QDialog, which only window libraries',
              'low/low.h:6: low derives from ::QWidget, which only window libraries']),
            ('engine Qt Gui and Core headers, comments and strings pass',
             {'low/low.cpp': '#include "low.h"\n#include <QtGui/QImage>\n#include <QAction>\n#include <QObject>\n'
                             '// class Old : public QWidget {\nconst char *t = "class A : public QDialog {";\n'
                             'enum class Kind : int { A };\nclass Job : public QObject {\n};\n'}, None),
            ('a window library may use them',
             dict(ui_tree, **{'mid/ui/mid_ui.h': '#pragma once\n#include "mid.h"\n#include <QtWidgets/QDialog>\n'
                                                 'class Form : public QDialog {\n};\n'}), None),
            ('a library without headers is linked for its resources',
             {'CMakeLists.txt': base_tree()['CMakeLists.txt'] + 'add_subdirectory(res)\n',
              'docs/architecture.md': TABLE.replace('| 2 | `high` | `high/` | `mid` |', '| 2 | `high` | `high/` | `mid` `res` |')
                                      + '| 0 | `res` | `res/` | |\n',
              'res/CMakeLists.txt': 'add_library(res STATIC)\n',
              'high/CMakeLists.txt': library('high', 'PUBLIC mid res')}, None),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                files = base_tree()
                files.update(change)
                code, out = run(files)
                if expected is None:
                    self.assertEqual(code, 0, out)
                    continue
                self.assertEqual(code, 1, out)
                for text in expected:
                    self.assertIn('layering: ' + text, out)
                self.assertIn('%d problem(s)' % len(expected), out)

    def test_missing_table(self):
        files = base_tree()
        del files['docs/architecture.md']
        code, out = run(files)
        self.assertEqual(code, 1, out)
        self.assertIn('docs/architecture.md: missing', out)


if __name__ == '__main__':
    CHECK = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
