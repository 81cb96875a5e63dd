#!/usr/bin/env python3
"""Layering check of the tree: link lines against the layer table, includes against link lines.

Reads every CMakeLists.txt (and .cmake file) of the tree for the targets, their sources
and their link lines, the layer table of docs/architecture.md, and every quoted #include
of the targets' files. It fails, naming the file, when

- a target includes a header of another target that it does not link, directly or through
  the PUBLIC (or INTERFACE) link lines of the targets it links, which is what CMake itself
  puts on its include path;
- a library links a library of its own layer or of a layer above it in the table;
- the table's row of a library does not name exactly the libraries its link line names,
  or a library of the tree has no row;
- a library that is not a window library links Qt Widgets or Qt Quick, directly or through
  the PUBLIC link lines of the libraries it links. Window libraries are those whose name ends
  in "_ui" and the few named in WINDOW_LIBRARIES;
- a library links a library of the tree whose headers none of its files includes (libraries
  that list no header, such as QML modules, are linked for their resources and not checked);
- a file of a library that is not a window library includes a header of Qt Widgets, Qt Quick,
  Qt WebEngine or Qt PrintSupport in angle form (<QtWidgets/QMessageBox>, <QDialog>,
  <qwidget.h>), or declares a class whose base is a class of these modules (QWidget, QDialog).
  Header and class names come from the Qt headers installed on the machine.

Headers that no library lists (test helpers, tests/support) count as part of the file that
includes them. Other angle-bracket includes and includes that name no file of the tree (Qt,
C libraries, generated files) are not checked. The fuzz targets (lumora_add_fuzzer, each its
harness fuzz/<target>.cpp) are checked like the tests.

Usage: check-layers.py [ROOT]   (ROOT: the tree, by default the parent of this folder)
"""

import os
import re
import sys

SKIPPED_DIRS = {'.git', 'resources'}
SOURCE_EXTS = ('.h', '.hpp', '.cpp', '.c')
KEYWORDS = {'PUBLIC', 'PRIVATE', 'INTERFACE'}
TABLE_PAGE = os.path.join('docs', 'architecture.md')

# Window libraries whose names do not end in "_ui": they may link Qt Widgets and Qt Quick.
WINDOW_LIBRARIES = {
    'shell': 'the main windows',
    'bridge': 'the page bridge and its dialogs',
    'canvas': 'the video views',
    'player': 'the player window',
    'player_qml': "the player window's QML module",
    'banner': 'the camera banner',
    'connection': 'the start page, favourites and scanner windows',
    'ptz_joystick': 'the joystick widget',
    'lumora_widgets': 'the widgets dialogs of several subsystems share',
    'lumora_startup': "the program's start-up (Qt Quick's graphics set-up)",
    'livebench': "test tooling: the live-view benchmarks' windows",
}
# Qt modules of windows: Widgets and everything built on it, and Qt Quick.
WINDOW_MODULE = re.compile(r'^Qt[56]?::(\w*Widgets|Quick\w*|WebEngineQuick|PrintSupport)$')


# Qt modules whose headers only window libraries may include.
WINDOW_HEADER_MODULE = re.compile(r'^Qt(\w*Widgets|Quick\w*|WebEngine\w*|PrintSupport)$')
QT_HEADER_DIRS = ('/usr/include/x86_64-linux-gnu/qt6', '/usr/include/aarch64-linux-gnu/qt6',
                  '/usr/include/qt6')


def qt_header_dir():
    """The installed Qt 6 headers, or None."""
    for d in [os.environ.get('LUMORA_QT_HEADERS', '')] + list(QT_HEADER_DIRS):
        if d and os.path.isdir(os.path.join(d, 'QtCore')):
            return d
    return None


def window_names():
    """(header names, class names) of the window modules, without those that other Qt
    modules also hold (QtWidgets forwards qaction.h to Qt Gui)."""
    top = qt_header_dir()
    if top is None:
        return set(), set()
    window, other = set(), set()
    for module in sorted(os.listdir(top)):
        folder = os.path.join(top, module)
        if not os.path.isdir(folder):
            continue
        names = {f for f in os.listdir(folder) if os.path.isfile(os.path.join(folder, f))}
        (window if WINDOW_HEADER_MODULE.match(module) else other).update(names)
    headers = window - other
    return headers, {h for h in headers if re.match(r'^Q[A-Z]\w*$', h)}


class Target:
    def __init__(self, name, kind, listfile):
        self.name = name
        self.kind = kind  # 'library', 'executable' or 'test'
        self.listfile = listfile
        self.sources = []  # absolute paths
        self.links = {}  # name -> visibility (PUBLIC, PRIVATE, INTERFACE)
        self.modules = {}  # outside names (Qt6::Widgets, ...) -> visibility
        self.include_dirs = []


def is_build_dir(root, path):
    return os.path.exists(os.path.join(path, 'CMakeCache.txt'))


def walk(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs
                         if not (folder == root and d in SKIPPED_DIRS)
                         and not is_build_dir(root, os.path.join(folder, d)))
        yield folder, sorted(files)


def strip_comments(text):
    lines = []
    for line in text.splitlines():
        out, quoted = [], False
        for ch in line:
            if ch == '"':
                quoted = not quoted
            elif ch == '#' and not quoted:
                break
            out.append(ch)
        lines.append(''.join(out))
    return '\n'.join(lines)


def commands(text):
    """(name, [arguments], line) for every command of a CMake file."""
    text = strip_comments(text)
    for match in re.finditer(r'\b([A-Za-z_][A-Za-z0-9_]*)\s*\(', text):
        depth, i = 1, match.end()
        while i < len(text) and depth:
            depth += {'(': 1, ')': -1}.get(text[i], 0)
            i += 1
        body = text[match.end():i - 1]
        args = re.findall(r'"[^"]*"|[^\s]+', body)
        yield match.group(1), [a.strip('"') for a in args], text.count('\n', 0, match.start()) + 1


def expand(arg, listdir, root):
    arg = arg.replace('${CMAKE_CURRENT_SOURCE_DIR}', listdir)
    arg = arg.replace('${PROJECT_SOURCE_DIR}', root).replace('${CMAKE_SOURCE_DIR}', root)
    return arg


def read_targets(root):
    targets = {}
    pending = []  # (command, args, listfile, line) once every target is known
    for folder, files in walk(root):
        for f in files:
            if f != 'CMakeLists.txt' and not f.endswith('.cmake'):
                continue
            path = os.path.join(folder, f)
            with open(path, encoding='utf-8') as fh:
                text = fh.read()
            for name, args, line in commands(text):
                if not args:
                    continue
                listdir = folder
                if name in ('add_library', 'add_executable') and not args[0].startswith('$'):
                    kind = 'library' if name == 'add_library' else 'executable'
                    t = targets.setdefault(args[0], Target(args[0], kind, path))
                    t.listfile = path
                    t.sources += sources_of(args[1:], listdir, root)
                elif name in ('lumora_add_test', 'lumora_add_fuzzer'):
                    t = targets.setdefault(args[0], Target(args[0], 'test', path))
                    if name == 'lumora_add_fuzzer':
                        # A fuzz target is its harness, named after it.
                        t.sources += sources_of([args[0] + '.cpp'], listdir, root)
                    section = None
                    for a in args[1:]:
                        if a in ('SOURCES', 'LIBS', 'LABELS', 'TIMEOUT'):
                            section = a
                        elif a in ('GUI', 'WEB', 'XVFB'):
                            section = None
                        elif section == 'SOURCES':
                            t.sources += sources_of([a], listdir, root)
                        elif section == 'LIBS':
                            t.links[a] = 'PRIVATE'
                else:
                    pending.append((name, args, listdir, path, line))
    for name, args, listdir, path, line in pending:
        t = targets.get(args[0])
        if t is None:
            continue
        if name == 'target_sources':
            t.sources += sources_of(args[1:], listdir, root)
        elif name == 'target_link_libraries':
            mode = 'PUBLIC' if t.kind == 'library' else 'PRIVATE'
            for a in args[1:]:
                if a in KEYWORDS:
                    mode = a
                elif a in targets and a != t.name:
                    t.links.setdefault(a, mode)
                elif '::' in a:
                    t.modules.setdefault(a, mode)
        elif name == 'target_include_directories':
            for a in args[1:]:
                if a not in KEYWORDS and a not in ('SYSTEM', 'BEFORE', 'AFTER'):
                    t.include_dirs.append(os.path.normpath(expand(a, listdir, root)))
    return targets


def sources_of(args, listdir, root):
    out = []
    for a in args:
        if a in KEYWORDS or '$<' in a:
            continue
        a = expand(a, listdir, root)
        if '${' in a or not a.endswith(SOURCE_EXTS):
            continue
        path = os.path.normpath(a if os.path.isabs(a) else os.path.join(listdir, a))
        if os.path.isfile(path):
            out.append(path)
    return out


def read_table(root):
    """{library: (layer, set of linked libraries, line)} from the page's layer table."""
    path = os.path.join(root, TABLE_PAGE)
    rows = {}
    if not os.path.isfile(path):
        return None, rows
    header = None
    with open(path, encoding='utf-8') as fh:
        for number, line in enumerate(fh, 1):
            line = line.strip()
            if not line.startswith('|'):
                header = None
                continue
            cells = [c.strip() for c in line.strip('|').split('|')]
            if header is None:
                header = [c.lower() for c in cells]
                continue
            if set(''.join(cells)) <= set('-: '):
                continue
            if not {'layer', 'target', 'links'} <= set(header):
                continue
            cell = dict(zip(header, cells))
            try:
                layer = int(cell['layer'])
            except ValueError:
                continue
            for name in re.findall(r'`([^`]+)`', cell['target']):
                rows[name] = (layer, set(re.findall(r'`([^`]+)`', cell['links'])), number)
    return path, rows


def closure(targets, name):
    """The targets whose headers name may include: itself, its links and their PUBLIC links."""
    seen = {name}
    todo = list(targets[name].links)
    while todo:
        n = todo.pop()
        if n in seen or n not in targets:
            continue
        seen.add(n)
        todo += [m for m, mode in targets[n].links.items() if mode != 'PRIVATE']
    return seen


def window_modules(targets, name):
    """{Qt window module: the library whose link line names it} for what name links
    itself or receives through PUBLIC link lines."""
    found = {}
    seen = set()
    todo = [(name, True)]
    while todo:
        n, direct = todo.pop()
        if n in seen or n not in targets:
            continue
        seen.add(n)
        t = targets[n]
        for module, mode in t.modules.items():
            if WINDOW_MODULE.match(module) and (direct or mode != 'PRIVATE'):
                found.setdefault(module, n)
        todo += [(m, False) for m, mode in t.links.items() if direct or mode != 'PRIVATE']
    return found


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLE_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>')
# class Name [final] : [virtual] [public|protected|private] Base, ...
CLASS_BASES = re.compile(r'\b(?:class|struct)\s+(?:\w+\s+)*?\w+\s*(?:final\s*)?:(?!:)\s*([^{;]*)\{')


def window_uses(path, headers, classes):
    """(line, text) for each angle-form window header and window base class of a file."""
    try:
        with open(path, encoding='utf-8', errors='replace') as fh:
            text = fh.read()
    except OSError:
        return
    for number, line in enumerate(text.splitlines(), 1):
        m = ANGLE_INCLUDE.match(line)
        if not m:
            continue
        name = m.group(1).strip()
        module, _, leaf = name.rpartition('/')
        if (module and WINDOW_HEADER_MODULE.match(module)) or (not module and name in headers):
            yield number, 'includes <%s>' % name
    for m in CLASS_BASES.finditer(strip_cpp_comments(text)):
        for base in m.group(1).split(','):
            words = re.sub(r'<.*', '', base).split()
            if words and words[-1].split('::')[-1] in classes:
                yield text.count('\n', 0, m.start()) + 1, 'derives from %s' % words[-1]


def strip_cpp_comments(text):
    """The text with comments and string literals blanked, line breaks kept."""
    keep = lambda m: re.sub(r'[^\n]', ' ', m.group(0))
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"', keep, text, flags=re.S)


def includes(path):
    try:
        with open(path, encoding='utf-8', errors='replace') as fh:
            for number, line in enumerate(fh, 1):
                m = INCLUDE.match(line)
                if m:
                    yield m.group(1), number
    except OSError:
        return


def check(root):
    root = os.path.abspath(root)
    targets = read_targets(root)
    owner = {}
    for t in targets.values():
        if t.kind == 'library':
            for s in t.sources:
                owner.setdefault(s, t.name)
    # Headers of the tree by file name, for includes that name a header through
    # another target's include folder.
    by_name = {}
    for folder, files in walk(root):
        for f in files:
            if f.endswith(SOURCE_EXTS):
                by_name.setdefault(f, []).append(os.path.join(folder, f))

    search_dirs = {}

    def resolve(including, name, t):
        local = os.path.normpath(os.path.join(os.path.dirname(including), name))
        if os.path.isfile(local):
            return local
        if t.name not in search_dirs:
            dirs = list(t.include_dirs)
            for n in sorted(closure(targets, t.name)):
                dirs += targets[n].include_dirs
            search_dirs[t.name] = dirs
        for d in search_dirs[t.name]:
            p = os.path.normpath(os.path.join(d, name))
            if os.path.isfile(p):
                return p
        # Not on the include path: a header of the tree that names no allowed
        # folder is still a header of its owner.
        found = [p for p in by_name.get(os.path.basename(name), []) if p.endswith(os.sep + name)]
        return found[0] if len(found) == 1 else None

    errors = []
    rel = lambda p: os.path.relpath(p, root)
    window_headers, window_classes = window_names()

    included = {}  # target -> libraries whose headers its files include
    for t in sorted(targets.values(), key=lambda t: t.name):
        allowed = closure(targets, t.name)
        used = included.setdefault(t.name, set())
        engine = t.kind == 'library' and not (t.name.endswith('_ui') or t.name in WINDOW_LIBRARIES)
        seen = set()
        todo = [(s, s) for s in t.sources]
        while todo:
            path, via = todo.pop()
            if path in seen:
                continue
            seen.add(path)
            if engine:
                for line, what in window_uses(path, window_headers, window_classes):
                    errors.append('%s:%d: %s %s, which only window libraries (named *_ui) may use'
                                  % (rel(path), line, t.name, what))
            for name, line in includes(path):
                header = resolve(path, name, t)
                if header is None:
                    continue
                other = owner.get(header)
                if other is None:
                    todo.append((header, via))
                    continue
                used.add(other)
                if other not in allowed:
                    errors.append('%s:%d: %s includes "%s" of %s, which it does not link'
                                  % (rel(path), line, t.name, name, other))

    page, table = read_table(root)
    if page is None:
        errors.append('%s: missing (the layer table)' % TABLE_PAGE)
        table = {}
    for t in sorted(targets.values(), key=lambda t: t.name):
        if t.kind != 'library':
            continue
        links = {n for n in t.links if n in targets and targets[n].kind == 'library'}
        if t.name not in table:
            if page is not None:
                errors.append('%s: library %s (%s) has no row in the layer table'
                              % (TABLE_PAGE, t.name, rel(t.listfile)))
            continue
        layer, documented, row = table[t.name]
        if documented != links:
            errors.append('%s:%d: row of %s names %s, its link line in %s names %s'
                          % (TABLE_PAGE, row, t.name, ', '.join(sorted(documented)) or 'none',
                             rel(t.listfile), ', '.join(sorted(links)) or 'none'))
        for n in sorted(links):
            if n in table and table[n][0] >= layer:
                errors.append('%s: %s (layer %d) links %s (layer %d), which is not below it'
                              % (rel(t.listfile), t.name, layer, n, table[n][0]))
    headers_of = {}
    for path, name in owner.items():
        if path.endswith(('.h', '.hpp')):
            headers_of.setdefault(name, []).append(path)
    for t in sorted(targets.values(), key=lambda t: t.name):
        if t.kind != 'library':
            continue
        for n in sorted(t.links):
            if n in targets and targets[n].kind == 'library' and headers_of.get(n) \
                    and n not in included.get(t.name, set()):
                errors.append('%s: %s links %s, but none of its files includes a header of %s'
                              % (rel(t.listfile), t.name, n, n))
        if t.name.endswith('_ui') or t.name in WINDOW_LIBRARIES:
            continue
        found = window_modules(targets, t.name)
        for module, through in sorted(found.items()):
            errors.append('%s: %s links %s%s, which only window libraries (named *_ui) may link'
                          % (rel(t.listfile), t.name, module,
                             ' through %s' % through if through != t.name else ''))
    for name in sorted(table):
        if name not in targets:
            errors.append('%s:%d: %s is in the layer table but no CMakeLists.txt builds it'
                          % (TABLE_PAGE, table[name][2], name))
    return targets, errors


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    targets, errors = check(root)
    for e in errors:
        print('layering: ' + e)
    if errors:
        print('layering: %d problem(s)' % len(errors))
        return 1
    print('layering: %d targets, links and includes follow the layer table' % len(targets))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
