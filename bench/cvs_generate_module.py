#!/usr/bin/env python3
"""Writes a CVS module of many commits as ,v files directly (real commits would take hours, since
cvs waits for the clock after each one), for the CVS converter's benchmark.

    cvs_generate_module.py REPOSITORY MODULE COMMITS [SEED [TAG_EVERY BRANCH_EVERY]]

REPOSITORY is made with its CVSROOT folder (as `cvs init` would) when missing. The module gets an
import of some files with vendor updates, then COMMITS commits of one to five files each in nested
folders: commit ids on most, an older stretch without, branches with commits, tags, removes and
re-adds, -kb files, files added over time. The same seed gives the same module. Each revision's
text extends its predecessor's by a line, so every delta is a tail deletion (trunk) or a tail
addition (branches), as RCS stores them. A tag is made every TAG_EVERY commits (500) and a branch
every BRANCH_EVERY commits (2000), each halfway through its stretch. Prints a one-line summary.
"""

import os
import random
import sys
import time

EPOCH = 1262304000  # 2010-01-01 UTC
AUTHORS = ["ann", "bob", "carol", "dave", "erin"]


def rcs_date(seconds):
    return time.strftime("%Y.%m.%d.%H.%M.%S", time.gmtime(seconds))


def at(text):
    return "@" + text.replace("@", "@@") + "@"


class Revision:
    def __init__(self, number, date, author, state, commitid, comment, lines):
        self.number = number
        self.date = date
        self.author = author
        self.state = state
        self.commitid = commitid
        self.comment = comment
        self.lines = lines  # the full text, as a list of lines
        self.branches = []  # first revisions of branches sprouting here
        self.next = None


class File:
    def __init__(self, path, binary):
        self.path = path
        self.binary = binary
        self.trunk = []  # oldest first
        self.vendor = []  # 1.1.1.x, oldest first
        self.branch_revisions = {}  # branch number "1.3.2" -> list of revisions, oldest first
        self.symbols = []  # (name, number), newest first as cvs writes them
        self.default_vendor = False
        self.branch_count = {}  # trunk revision -> branches made there

    def line(self, text):
        return text + ("\0\xff\r\n" if self.binary else "\n")

    def head(self):
        return self.trunk[-1]

    def alive(self):
        return bool(self.trunk) and self.trunk[-1].state != "dead"


def delta_to_older(newer, older):
    # `older` is a prefix of `newer`: delete the tail.
    extra = len(newer) - len(older)
    return "" if extra == 0 else "d%d %d\n" % (len(older) + 1, extra)


def delta_to_newer(older, newer):
    extra = newer[len(older):]
    return "" if not extra else "a%d %d\n" % (len(older), len(extra)) + "".join(extra)


def write_rcs(folder, f):
    name = os.path.basename(f.path)
    parent = os.path.join(folder, os.path.dirname(f.path))
    if f.trunk[-1].state == "dead":
        parent = os.path.join(parent, "Attic")
    os.makedirs(parent, exist_ok=True)
    trunk = list(reversed(f.trunk))
    for newer, older in zip(trunk, trunk[1:]):
        newer.next = older.number
    chains = []
    if f.vendor:
        chains.append(f.vendor)
        f.trunk[0].branches.append(f.vendor[0].number)
    for number, chain in f.branch_revisions.items():
        chains.append(chain)
    for chain in chains:
        for a, b in zip(chain, chain[1:]):
            a.next = b.number
    out = []
    out.append("head\t%s;\n" % f.trunk[-1].number)
    if f.default_vendor:
        out.append("branch\t1.1.1;\n")
    out.append("access;\nsymbols")
    for symbol, number in f.symbols:
        out.append("\n\t%s:%s" % (symbol, number))
    out.append(";\nlocks; strict;\ncomment\t@# @;\n")
    if f.binary:
        out.append("expand\t@b@;\n")
    out.append("\n")

    def admin(r):
        out.append("\n%s\ndate\t%s;\tauthor %s;\tstate %s;\nbranches" % (r.number, rcs_date(r.date), r.author, r.state))
        for b in r.branches:
            out.append("\n\t%s" % b)
        out.append(";\nnext\t%s;\n" % (r.next or ""))
        if r.commitid:
            out.append("commitid\t%s;\n" % r.commitid)

    ordered = list(trunk)
    for r in trunk:
        for chain in chains:
            if chain[0].number in r.branches:
                ordered.extend(chain)
    for r in ordered:
        admin(r)
    out.append("\n\ndesc\n@@\n")
    previous = {}
    for chain in chains:
        base_number = ".".join(chain[0].number.split(".")[:-2])
        base = next(t for t in f.trunk if t.number == base_number)
        previous[chain[0].number] = base
        for a, b in zip(chain, chain[1:]):
            previous[b.number] = a
    for index, r in enumerate(ordered):
        if index == 0:
            text = "".join(r.lines)
        elif r.number.count(".") == 1:
            newer = trunk[trunk.index(r) - 1]
            text = delta_to_older(newer.lines, r.lines)
        else:
            text = delta_to_newer(previous[r.number].lines, r.lines)
        out.append("\n\n%s\nlog\n%s\ntext\n%s\n" % (r.number, at(r.comment), at(text)))
    path = os.path.join(parent, name + ",v")
    with open(path, "w", encoding="latin-1", newline="") as stream:
        stream.write("".join(out))
    os.chmod(path, 0o444)


def generate(repository, module, commits, seed, tag_every=500, branch_every=2000):
    rng = random.Random(seed)
    os.makedirs(os.path.join(repository, "CVSROOT"), exist_ok=True)
    for name in ("history", "val-tags"):
        open(os.path.join(repository, "CVSROOT", name), "a").close()
    folders = ["src", "src/core", "src/core/detail", "src/ui", "src/ui/widgets", "docs", "tests", "tests/data", "tools"]
    files = []
    now = EPOCH
    commit_number = 0

    def new_file():
        folder = rng.choice(folders)
        binary = rng.random() < 0.05
        path = "%s/file%04d.%s" % (folder, len(files), "bin" if binary else rng.choice(["c", "h", "txt"]))
        f = File(path, binary)
        files.append(f)
        return f

    def commitid():
        return "%016X%s" % (rng.getrandbits(64), "A")

    # The import: 1.1 and 1.1.1.1, one commit id, then a few vendor updates.
    imported = [new_file() for _ in range(200)]
    cid = commitid()
    for f in imported:
        lines = [f.line("%s line 1" % f.path)]
        f.trunk.append(Revision("1.1", now, "ann", "Exp", cid, "Initial revision", lines))
        f.vendor.append(Revision("1.1.1.1", now, "ann", "Exp", cid, "initial import", lines))
        f.default_vendor = True
        f.symbols = [("start", "1.1.1.1"), ("vendor", "1.1.1")]
    for update in range(2, 4):
        now += 86400
        cid = commitid()
        for f in imported:
            if f.default_vendor and rng.random() < 0.5:
                lines = f.vendor[-1].lines + [f.line("vendor update %d" % update)]
                f.vendor.append(Revision("1.1.1.%d" % update, now, "ann", "Exp", cid, "vendor update %d" % update, lines))
        for f in imported:
            if not any(s == "V%d" % update for s, _ in f.symbols):
                f.symbols.insert(0, ("V%d" % update, f.vendor[-1].number))

    branches = {}  # name -> {path: branch number}
    tags = 0
    without_ids = commits // 5  # an older stretch written by a cvs without commit ids
    for commit_number in range(commits):
        now += rng.randint(30, 3000)
        author = rng.choice(AUTHORS)
        comment = "change %d: %s" % (commit_number, rng.choice(["fix", "tidy", "feature", "docs", "tests"]))
        cid = commitid() if commit_number >= without_ids else ""
        roll = rng.random()
        if roll < 0.03 and len(files) < 400:
            # Files added over time.
            for _ in range(rng.randint(1, 3)):
                f = new_file()
                f.trunk.append(Revision("1.1", now, author, "Exp", cid, comment, [f.line("%s line 1" % f.path)]))
            continue
        branch_name = None
        if branches and roll < 0.20:
            branch_name = rng.choice(sorted(branches))
        if branch_name:
            members = [f for f in files if f.path in branches[branch_name]]
            chosen = rng.sample(members, min(len(members), rng.randint(1, 5)))
            for f in chosen:
                number = branches[branch_name][f.path]
                chain = f.branch_revisions.setdefault(number, [])
                base_number = ".".join(number.split(".")[:-1])
                base = next(t for t in f.trunk if t.number == base_number)
                previous = chain[-1].lines if chain else base.lines
                revision = "%s.%d" % (number, len(chain) + 1)
                r = Revision(revision, now, author, "Exp", cid, comment, previous + [f.line("%s %s" % (branch_name, revision))])
                if not chain:
                    base.branches.append(revision)
                chain.append(r)
            continue
        chosen = rng.sample(files, rng.randint(1, 5))
        for f in chosen:
            head = f.head()
            if f.default_vendor:
                # The first trunk commit leaves the vendor branch: it starts from the vendor text.
                f.default_vendor = False
                head_lines = f.vendor[-1].lines
            else:
                head_lines = head.lines
            number = "1.%d" % (int(head.number.split(".")[1]) + 1)
            if f.alive() and rng.random() < 0.04:
                f.trunk.append(Revision(number, now, author, "dead", cid, comment, head_lines))
            else:
                lines = head_lines + [f.line("%s %s" % (comment, number))]
                f.trunk.append(Revision(number, now, author, "Exp", cid, comment, lines))
        if commit_number % tag_every == tag_every // 2:
            tags += 1
            for f in files:
                if f.alive():
                    f.symbols.insert(0, ("REL_%d" % tags, f.head().number if not f.default_vendor else f.vendor[-1].number))
        if commit_number % branch_every == branch_every // 2 and len(branches) < 5:
            name = "BR_%d" % (len(branches) + 1)
            branches[name] = {}
            for f in files:
                if f.alive() and not f.default_vendor:
                    base = f.head().number
                    count = f.branch_count.get(base, 0) + 1
                    f.branch_count[base] = count
                    branches[name][f.path] = "%s.%d" % (base, 2 * count)
                    f.symbols.insert(0, (name, "%s.0.%d" % (base, 2 * count)))

    folder = os.path.join(repository, module)
    for f in files:
        write_rcs(folder, f)
    revisions = sum(len(f.trunk) + len(f.vendor) + sum(len(c) for c in f.branch_revisions.values()) for f in files)
    print("%s: %d commits, %d files, %d revisions, %d tags, %d branches" % (module, commits, len(files), revisions, tags, len(branches)))


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    generate(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]) if len(sys.argv) > 4 else 1,
             int(sys.argv[5]) if len(sys.argv) > 5 else 500, int(sys.argv[6]) if len(sys.argv) > 6 else 2000)
