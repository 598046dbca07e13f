#!/usr/bin/env python3
"""Fails when a source includes a project header from a folder its layer may not use.

Layers, lowest first; each folder may include its own headers and those of the folders listed
for it (the table of ARCHITECTURE.md). Tests and benchmarks may include anything. Besides the
project's own folders: no Qt header in base, core or the platform interfaces, and X11 headers only
in the X11 backends and the UI kit's own window code.

Usage: scripts/check-layers.py [root]     exit status 1 and one line per violation when any
"""
import os
import re
import sys

BASE = ["base"]
CORE = BASE + ["core"]
PLATFORM = BASE + ["platform"]
COMPONENTS = CORE + ["platform"]

# folder -> folders it may include (besides its own)
ALLOWED = {
    "base": BASE,
    "core": CORE,
    "platform": PLATFORM,
    "platform/fake": PLATFORM,
    "platform/x11": PLATFORM,
    "sync": BASE,
    "sync/memory": BASE + ["sync"],
    # the CouchDB back end and the keyring: Qt Network and qtkeychain, below the app
    "sync/couch": BASE + ["sync"],
    "app/kit": PLATFORM,
    "app/settings": COMPONENTS,
    "app/cards": COMPONENTS + ["app/kit"],
    "app/feedback": PLATFORM + ["app/kit"],
    "app/paste": COMPONENTS + ["app/kit", "app/feedback", "app/settings"],
    "app/capture": COMPONENTS + ["app/kit", "app/feedback", "app/settings", "app/paste"],
    "app/expander": COMPONENTS,
    "app/exchange": COMPONENTS + ["app/kit", "app/feedback"],
    "app/sync": COMPONENTS + ["sync", "app/settings"],
    "app/panels": COMPONENTS + ["app/kit", "app/cards", "app/feedback", "app/settings",
                                "app/paste", "app/capture"],
    "app/palette": COMPONENTS + ["app/kit", "app/cards", "app/feedback", "app/settings",
                                 "app/paste", "app/capture", "app/panels"],
    "app/tour": COMPONENTS + ["app/kit", "app/cards", "app/feedback", "app/settings",
                              "app/paste", "app/capture"],
    "app/menubar": COMPONENTS + ["app/kit", "app/cards", "app/feedback", "app/settings",
                                 "app/paste", "app/capture", "app/exchange", "app/panels",
                                 "app/tour", "app/sync"],
}
# The composition root may use everything.
EVERYTHING = sorted(set(sum(ALLOWED.values(), [])) | set(ALLOWED))
ALLOWED["app/shell"] = EVERYTHING

# Single headers a layer may use although their folder is above it: plain name tables.
EXCEPTIONS = {
    "app/expander": {"app/settings/TourEvents.h"},
}

SOURCE = re.compile(r"\.(h|hpp|cpp|cc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_FREE = ("base", "core", "platform", "sync")
X11_HEADERS = ("xcb/", "X11/", "xkbcommon/")


def folder_of(header):
    """The layer folder a project header belongs to: the longest ALLOWED key it lies in."""
    best = None
    for folder in ALLOWED:
        if header.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def qt_free(folder, path):
    if folder in ("base", "core", "sync", "sync/memory"):
        return True
    # platform interfaces (not the backends) and the fakes speak plain C++
    return folder == "platform"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    root = os.path.abspath(root)
    problems = []
    for top in ("base", "core", "platform", "sync", "app"):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = [d for d in dirnames if d not in ("node_modules", "build")]
            for name in filenames:
                if not SOURCE.search(name):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                folder = folder_of(rel)
                if folder is None:
                    problems.append(f"{rel}: in no known layer (add its folder to {__file__})")
                    continue
                allowed = set(ALLOWED[folder]) | {folder}
                with open(path, encoding="utf-8", errors="replace") as f:
                    for lineno, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        kind, header = m.groups()
                        if kind == '"':
                            target = folder_of(header)
                            if target is None:
                                continue
                            if target not in allowed and header not in EXCEPTIONS.get(folder, ()):
                                problems.append(
                                    f"{rel}:{lineno}: {folder} may not include {header}")
                        else:
                            if qt_free(folder, rel) and re.match(r"Q[A-Za-z]", header):
                                problems.append(f"{rel}:{lineno}: {folder} is Qt-free: <{header}>")
                            if header.startswith(X11_HEADERS) and folder not in (
                                    "platform/x11", "app/kit", "app/shell"):
                                problems.append(f"{rel}:{lineno}: X11 header <{header}> "
                                                f"outside the X11 backends")
    for p in problems:
        print("layers: " + p)
    if problems:
        print(f"layers: {len(problems)} include(s) break the layer table")
        return 1
    print("layers: every include keeps to the layer table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
