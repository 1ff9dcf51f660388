#!/usr/bin/python3
"""Random walks through what users and machines do: from a seed, a sequence of
steps -- Install into the proposed folder or another one (a move), over the
same, an older or a newer version; a second click on Install or Browse, or a
close of the dialog, while the earlier uninstaller waits on its box; Retry or
Cancel at each box, Yes or No at each question; the installed product started
and left running, ended later; a member held by another program or made
read-only; every process killed at a random trace line, then a restart
(wineboot -r); the quiet uninstall (/S) and the interactive one; a damaged or
replaced UNPLANT.exe; a folder every user may change -- each followed by the
checks of what must always hold against a model of what is installed
(Model; Walk.problems_of, Walk.always, and the outcome rules of Walk.install
and Walk.uninstall). At the end of every walk an Install and the stored quiet
uninstall leave the machine exactly as before it.

A failure prints the seed and the steps so far; --seed N walks the same steps
again (each step draws from a generator of its own, seeded by the walk's seed
and its number, so that a box that comes or not does not change the steps
after it).

usage: walk.py BUILD_DIR [--bits 64|32 [--wow64] | --win32] [--minutes M]
               [--seed N | --seeds N,N,...] [--steps K] [--exe INSTALLER]
Walks from seed N (a random one by default), then N+1, ..., until M minutes
have passed (one walk without --minutes), each K steps long; --exe walks
another installer (another commit's build) with this build's driver. Needs
WINEPREFIX (a booted 64-bit prefix; cmake/wine-prefix.sh), DISPLAY and the
build's e2e programs and host tools."""
import argparse
import fcntl
import hashlib
import os
import queue
import random
import subprocess
import sys
import tempfile
import threading
import time

import pefile

import scenarios as sc
from scenarios import OUR_CLASSES, PRODUCT, PROGRAMS, START, UNINSTALL, World
from wineenv import REG_BINARY, REG_DWORD, REG_EXPAND_SZ, REG_SZ, Prefix, trace

TYPES = {1: REG_SZ, 2: REG_EXPAND_SZ, 3: REG_BINARY, 4: REG_DWORD}
IDOK, IDCANCEL, IDRETRY, IDYES, IDNO = 1, 2, 4, 6, 7
PICKER = "Pick the directory to install into"  # the folder picker's title line


class Problem(Exception):
    """Something that must hold did not: the walk ends here."""


class Killed(Exception):
    """The power went at the trace line the step chose."""


class LivePrefix(Prefix):
    """The registry as the wine server holds it now, read through the driver
    (regdump): a product left running keeps the server up, and the server
    writes its files only every half minute or so."""

    def __init__(self, path, view32=False):
        super().__init__(path, view32)
        self.live = {}

    def machine(self):
        return self.live

    def load(self, lines):
        keys, cur = {}, None
        for line in lines:
            f = line.split("\t")
            if f[0] == "K":
                cur = keys.setdefault(f[1].lower(), {})
            elif f[0] == "V" and cur is not None:
                kind, data = int(f[2]), bytes.fromhex(f[3])
                t = TYPES.get(kind, "other")
                if t in (REG_SZ, REG_EXPAND_SZ):
                    value = data.decode("utf-16-le", "replace")
                    value = value[:-1] if value.endswith("\0") else value
                elif t == REG_DWORD:
                    value = int.from_bytes(data[:4], "little")
                else:
                    value = data
                cur[f[1].lower()] = (t, value)
        self.live = keys


def unflat(text):
    """A text as the driver's next step writes it: \\n, \\t and \\\\."""
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "t": "\t"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


class Box:
    def __init__(self, fields):
        self.hwnd, self.pid = fields[2], int(fields[3])
        self.caption, self.text = unflat(fields[4]), unflat(fields[5])
        self.buttons = {}
        for b in fields[6].split(";") if len(fields) > 6 and fields[6] else []:
            k, _, v = b.partition("=")
            self.buttons[int(k)] = unflat(v).replace("&", "")

    def product(self):
        """The program a stand-in of the product's box names, or None."""
        if " (stand-in)\n" not in self.text or "Command line:\n" not in self.text:
            return None
        line = self.text.split("Command line:\n", 1)[1].split("\n", 1)[0]
        return line[1:].split('"', 1)[0] if line.startswith('"') else line.split(" ", 1)[0]

    def __str__(self):
        return "[%s] %s" % (self.caption, self.text.replace("\n", " / "))


class Build:
    """An installer the walk runs: its Windows path, and what its archive
    carries (every member's bytes, the version, the uninstaller's digest and
    the size the entry states)."""

    def __init__(self, w, host_exe, label):
        self.host, self.exe, self.label = host_exe, w.win(host_exe), label
        pe = pefile.PE(host_exe)
        glom = [lang.data.struct for t in pe.DIRECTORY_ENTRY_RESOURCE.entries if str(t.name) == "GLOM"
                for r in t.directory.entries if r.id == 173 for lang in r.directory.entries][0]
        data = pe.get_data(glom.OffsetToData, glom.Size)
        with tempfile.TemporaryDirectory() as d:
            open(os.path.join(d, "payload.glom"), "wb").write(data)
            out = os.path.join(d, "out")
            subprocess.run([os.path.join(w.build, "host", "glom"), "unpack", os.path.join(d, "payload.glom"),
                            out], check=True, stdout=subprocess.DEVNULL)
            self.members = {n: open(os.path.join(out, n), "rb").read() for n in os.listdir(out)}
        self.version = self.members["version.txt"][:8].decode()
        self.digest = hashlib.sha256(self.members["UNPLANT.exe"]).digest()
        self.kib = (sum(len(b) for b in self.members.values()) + 1023) // 1024

    def __str__(self):
        return "%s (%s)" % (self.version, self.label)


class Model:
    """What the machine must hold: nothing of ours ("none"); a version whole
    in a folder, with or without the associations ("whole"; tamper says what
    became of its UNPLANT.exe: "damaged", "replaced" or "deleted"); listed in
    Add/Remove Programs with an uninstaller that takes what there is
    ("listed"); or only an entry whose uninstaller is not there, which
    Add/Remove Programs offers to remove ("dangling")."""

    def __init__(self, state="none", build=None, folder=None, assocs=False, tamper=None):
        self.state, self.build, self.folder, self.assocs, self.tamper = state, build, folder, assocs, tamper

    def copy(self):
        return Model(self.state, self.build, self.folder, self.assocs, self.tamper)

    def __str__(self):
        if self.state == "none":
            return "nothing installed"
        if self.state == "whole":
            return "%s whole in %s, %s associations%s" % (
                self.build.version, self.folder, "with" if self.assocs else "without",
                ", its UNPLANT.exe " + self.tamper if self.tamper else "")
        return "%s in %s" % (self.state, self.folder)


class Session:
    """A driver run that takes its steps one at a time (its serve step), so
    that the walk decides as boxes come. The trace of the programs it starts
    is followed as it comes: an Install that opens inside another, or an error
    page, is a problem at once; with kill_at, every process of the prefix
    dies at that trace line (a power cut) and the next step raises Killed."""

    def __init__(self, w, kill_at=None):
        self.w = w
        self.kill_at, self.lines, self.depth, self.opened = kill_at, 0, {}, 0
        self.trace, self.violations, self.killed = [], [], threading.Event()
        self.out = queue.Queue()
        env = dict(os.environ, WINEDEBUG="-all,+debugstr")
        self.p = subprocess.Popen([*self.w.wine, os.path.join(self.w.build, "e2e", "driver.exe"), "serve"],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  text=True, errors="replace", env=env)
        if kill_at:  # the smallest pipe: a writer that runs ahead of this reader soon waits
            fcntl.fcntl(self.p.stderr.fileno(), 1031, 4096)  # F_SETPIPE_SZ
        threading.Thread(target=self._read_out, args=(self.p.stdout,), daemon=True).start()
        threading.Thread(target=self._read_err, args=(self.p.stderr,), daemon=True).start()
        try:
            self.do()
        except Problem as e:
            # Whether it ended (not timed out) before its first line, nothing
            # of ours seen amiss: Wine's doing, and it may be started again.
            try:
                e.ended_early = self.p.wait(timeout=10) is not None and not self.violations
            except subprocess.TimeoutExpired:
                e.ended_early = False
            self.close()
            raise

    def _read_out(self, f):
        for line in f:
            self.out.put(line.rstrip("\n"))
        self.out.put(None)

    def _read_err(self, f):
        # Read to the end, always: a program started meanwhile (Explorer
        # restarted for a window) may keep writing to this pipe.
        for raw in f:
            for line in trace(raw):
                if not self.killed.is_set():
                    self.on_trace(line)

    def on_trace(self, line):
        self.trace.append(line)
        tid, _, body = line.partition(" ")
        body = body.strip()
        if body == "{ SETUP::Inst":
            if self.depth.get(tid):
                self.violations.append("a second Install ran inside the first: SETUP::Inst opened again "
                                       "before it ended")
            self.depth[tid] = self.depth.get(tid, 0) + 1
            self.opened += 1
        elif body == "} SETUP::Inst" and self.depth.get(tid):
            self.depth[tid] -= 1
        elif body.startswith("{ Die"):
            self.violations.append("an error page: " + body)
        self.lines += 1
        if self.kill_at and self.lines == self.kill_at:
            self.killed.set()
            sc.power_cut(self.w)

    def installing(self):
        return any(self.depth.values())

    def do(self, *tokens, timeout=300):
        """Sends one step (none: only waits for the driver); its output lines."""
        if tokens:
            try:
                self.p.stdin.write("\t".join(tokens) + "\n")
                self.p.stdin.flush()
            except OSError:
                pass
        lines, end = [], time.monotonic() + timeout
        while True:
            try:
                line = self.out.get(timeout=0.2)
            except queue.Empty:
                line = "" if self.p.poll() is None else None
                if line == "" and time.monotonic() < end:
                    continue
            if line == "ready":
                break
            if line is None or (line == "" and time.monotonic() >= end):
                if self.killed.is_set():
                    raise Killed()
                why = "timed out" if line == "" else "ended"
                raise Problem("the driver %s at %s: %s" % (why, " ".join(tokens), " / ".join(lines[-3:])))
            if line.startswith("FAIL: "):
                if self.killed.is_set():
                    raise Killed()
                raise Problem("driver: %s (at %s)" % (line[6:], " ".join(tokens)))
            lines.append(line)
        if self.killed.is_set():
            raise Killed()
        return lines

    def close(self):
        try:
            self.p.stdin.close()
        except OSError:
            pass
        try:
            self.p.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.p.kill()


class Holder:
    """Another program that holds a member open, sharing nothing: a driver
    that runs its hold step and waits to be told to release."""

    def __init__(self, w, path):
        self.path = path
        self.p = subprocess.Popen([*w.wine, os.path.join(w.build, "e2e", "driver.exe"), "serve"],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True, errors="replace", env=dict(os.environ, WINEDEBUG="-all"))
        self._until_ready()
        self.p.stdin.write("hold\t%s\n" % path)
        self.p.stdin.flush()
        got = self._until_ready()
        if self.p.poll() is not None or any(l.startswith("FAIL") for l in got):
            raise Problem("cannot hold %s: %r" % (path, got))

    def _until_ready(self):
        got = []
        for line in self.p.stdout:
            if line.strip() == "ready":
                break
            got.append(line.strip())
        return got

    def release(self):
        try:
            self.p.stdin.write("release\n")
            self.p.stdin.close()
            self.p.wait(timeout=30)
        except (OSError, subprocess.TimeoutExpired):
            self.p.kill()


class Context:
    """What happened within one run of a program of ours."""

    def __init__(self, kind, pid=None):
        self.kind, self.pid = kind, pid
        self.boxes, self.notes = [], []
        self.violations = []     # what must not happen, seen as it happened
        self.code = None
        self.completed = False   # "Install is complete"
        self.declined = False    # a No or a Cancel in the current attempt
        self.own_cancel = False  # a Cancel at a Retry/Cancel box of the installer itself
        self.retries = 0
        self.attempts = 1
        self.plan = False        # to do something to the dialog while the earlier uninstaller waits
        self.interfered = None   # what was done
        self.final = False       # the closing install and uninstall: Yes and Retry throughout
        self.product_box = None


class Walk:
    def __init__(self, world, builds, seed, steps, baseline, say):
        self.w, self.builds, self.seed, self.steps_wanted = world, builds, seed, steps
        self.base_reg, self.base_files = baseline
        self.say = say
        self.log = []        # what the walk did, a line each
        self.at = 0          # the step under way
        self.tampered = None  # the bytes a damaged or replaced UNPLANT.exe holds
        self.model = Model()
        self.running = []   # products left running: {"path", "hwnd", "pid"}
        self.holder = None
        self.user_dirs = set()
        self.anchor = None
        self.ours = ",".join(sorted({os.path.basename(b.host).lower() for b in builds.values()} |
                                    {"unplant.exe"}))
        stored = [world.prefix.stored(UNINSTALL), world.prefix.stored(PRODUCT)]
        self.roots = stored + ["Software\\Classes\\" + k for k in OUR_CLASSES + ["txtfile"]]

    def tell(self, text):
        """A line of what the walk does, printed and kept for a failure's report."""
        line = ("%3s. " % self.at if not text.startswith(" ") else "     ") + text
        self.log.append(line)
        self.say(line)

    # The machine, read back

    def start_anchor(self):
        """A driver that only waits, started first: the desktop (Explorer)
        is started by it, with no pipe of ours, and the wine server stays up
        between the steps."""
        self.anchor = subprocess.Popen([*self.w.wine, os.path.join(self.w.build, "e2e", "driver.exe"), "serve"],
                                       stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, text=True,
                                       env=dict(os.environ, WINEDEBUG="-all"))
        self.anchor.stdin.write("dialogs\t0\n")
        self.anchor.stdin.flush()

    def stop_anchor(self):
        if self.anchor:
            try:
                self.anchor.stdin.close()
                self.anchor.wait(timeout=30)
            except (OSError, subprocess.TimeoutExpired):
                self.anchor.kill()
            self.anchor = None

    def observe(self, s, problems):
        """No program of ours left (the copy that removes an uninstaller
        ends within a minute), then the registry as it is now."""
        left = s.do("settle", "60000", self.ours)[-1]
        if left != "settled":
            problems.append("processes of ours still run: " + left[5:])
        self.w.prefix.load(s.do("regdump", ",".join(self.roots)))

    def rel(self, windows_path):
        return os.path.relpath(self.w.prefix.c(windows_path), self.w.prefix.c("C:\\"))

    def classes_now(self):
        return {k: v for k, v in self.w.prefix.machine().items() if k.startswith("software\\classes\\")}

    def entry(self):
        return self.w.prefix.key("m", UNINSTALL)

    def entry_exe(self):
        v = self.entry() or {}
        return v.get("uninstallstring", (0, ""))[1].strip('"')

    def proposal(self):
        """The folder the dialog must propose: the earlier installation's."""
        exe = self.entry_exe()
        return exe.rsplit("\\", 1)[0] if exe else sc.PF

    def collect(self, helper, *args):
        """What a check of World (shortcuts, classes) found, taken from its list."""
        n = len(self.w.problems)
        try:
            helper(*args)
        except (OSError, subprocess.CalledProcessError) as e:
            self.w.problems.append("%s: %s" % (helper.__name__, e))
        found = self.w.problems[n:]
        del self.w.problems[n:]
        return found

    def problems_of(self, model):
        """What differs from model; empty when the machine holds it."""
        w, p = self.w, []
        reg = w.prefix.machine()
        ours = [w.prefix.stored(UNINSTALL).lower(), w.prefix.stored(PRODUCT).lower()]
        listing = sc.drive_listing(w)
        mine = [self.rel(d) for d in self.user_dirs]
        under = lambda n, roots: any(n == r or n.startswith(r + os.sep) for r in roots)
        if model.state in ("none", "dangling"):
            entry = ours[0] if model.state == "dangling" else None
            for k in sorted(set(reg) | set(self.base_reg)):
                if k != entry and not k.startswith((entry or "\0") + "\\") and reg.get(k) != self.base_reg.get(k):
                    p.append("%s: %r, before the walk %r" % (k, reg.get(k), self.base_reg.get(k)))
            if model.state == "dangling":
                exe = self.entry_exe()
                if exe and os.path.exists(w.prefix.c(exe)):
                    p.append("the entry's uninstaller %s is there" % exe)
            extra = sorted(n for n in listing - self.base_files if not under(n, mine))
            gone = sorted(n for n in self.base_files - listing if not under(n, mine))
            if extra:
                p.append("left on drive C: %s" % ", ".join(extra[:8]))
            if gone:
                p.append("gone from drive C: %s" % ", ".join(gone[:8]))
            return p
        d = model.folder
        if model.state == "listed":
            exe = self.entry_exe()
            if not exe or not os.path.isfile(w.prefix.c(exe)):
                p.append("listed, but its uninstaller %r is not there" % exe)
            else:
                digest = (self.entry() or {}).get("uninstallerdigest", (0, b""))[1]
                if hashlib.sha256(open(w.prefix.c(exe), "rb").read()).digest() != digest:
                    p.append("listed, but its uninstaller is not the one its digest names")
        else:
            b = model.build
            want = dict(b.members)
            if model.tamper == "deleted":
                del want["UNPLANT.exe"]
            elif model.tamper:
                want["UNPLANT.exe"] = self.tampered
            have = sc.tree(w, d) if os.path.isdir(w.prefix.c(d)) else {}
            missing = sorted(set(want) - set(have))
            changed = sorted(n for n in set(want) & set(have) if want[n] != have[n])
            extra = sorted(set(have) - set(want))
            if missing:
                p.append("members missing from %s: %s" % (d, ", ".join(missing)))
            if changed:
                p.append("members not byte for byte: %s" % ", ".join(changed))
            if extra:
                p.append("in %s besides the members: %s" % (d, ", ".join(extra)))
            p += self.entry_problems(d, b)
            members = reg.get(w.prefix.stored(PRODUCT + "\\Members").lower(), {})
            recorded = {k: v for k, v in members.items()}
            if recorded != {n.lower(): (REG_DWORD, len(v)) for n, v in b.members.items()}:
                p.append("the members record is %r" % sorted(recorded))
            links = sorted(os.listdir(w.prefix.c(START))) if os.path.isdir(w.prefix.c(START)) else None
            want_links = sorted(["_Tunewrangler_Homepage.lnk"] + [n + ".lnk" for n in PROGRAMS])
            if links != want_links:
                p.append("Start Menu links %r" % links)
            else:
                p += self.collect(w.shortcuts, d)
            if model.assocs:
                p += ["associations: " + x for x in self.collect(w.classes, d)]
            else:
                base = {k: v for k, v in self.base_reg.items() if k.startswith("software\\classes\\")}
                if self.classes_now() != base:
                    changed = sorted(k for k in set(base) | set(self.classes_now())
                                     if base.get(k) != self.classes_now().get(k))
                    p.append("associations written though the box was cleared: %s" % ", ".join(changed[:5]))
        allowed = mine + [self.rel(START), self.rel(d)]
        extra = sorted(n for n in listing - self.base_files
                       if not under(n, allowed) and not any(a.startswith(n + os.sep) for a in allowed))
        if extra:
            p.append("written outside the install folder and the Start Menu: %s" % ", ".join(extra[:8]))
        if "~install.tmp" in " ".join(n for n in listing if under(n, [self.rel(d)])):
            p.append("staged files left in %s" % d)
        return p

    def entry_problems(self, d, b):
        v = self.entry()
        if v is None:
            return ["no uninstall entry"]
        want = {"displayicon": (REG_SZ, d + "\\Tunewrangler.exe"), "displayname": (REG_SZ, "Tunewrangler"),
                "publisher": (REG_SZ, "Zavik"), "uninstallstring": (REG_SZ, '"%s\\UNPLANT.exe"' % d),
                "quietuninstallstring": (REG_SZ, '"%s\\UNPLANT.exe" /S' % d),
                "norepair": (REG_DWORD, 1), "nomodify": (REG_DWORD, 1), "installlocation": (REG_SZ, d),
                "displayversion": (REG_SZ, b.version), "estimatedsize": (REG_DWORD, b.kib),
                "uninstallerdigest": (REG_BINARY, b.digest)}
        return ["uninstall %s is %r, not %r" % (k, v.get(k), x) for k, x in want.items() if v.get(k) != x]

    def always(self):
        """What holds whatever the model: no error page, and a replaced
        uninstaller never started."""
        p = []
        top = self.w.prefix.c("C:\\")
        for root, dirs, files in os.walk(top):
            if root == top:
                dirs[:] = [x for x in dirs if x.lower() != "windows"]
            p += ["an error page: " + os.path.join(root, f) for f in files if f.lower() == "rats.html"]
        if os.path.exists(self.w.prefix.c("C:\\unplant.log")):
            p.append("the replaced uninstaller was started: " + open(self.w.prefix.c("C:\\unplant.log")).read())
        return p

    # Steps

    def skip(self):
        return ",".join(r["hwnd"] for r in self.running) or "0"

    def end_programs(self, s, rng, all_of_them=False, notes=None):
        """The products left running, ended by their OK (all, or some), and
        the member held, released."""
        for r in list(self.running):
            if all_of_them or rng.random() < 0.7:
                self.end_programs_one(s, r)
                if notes is not None:
                    notes.append("ended " + r["path"])
        if self.holder and (all_of_them or rng.random() < 0.7):
            if notes is not None:
                notes.append("the other program let %s go" % self.holder.path)
            self.holder.release()
            self.holder = None

    def obstacles(self):
        return bool(self.running or self.holder or self.model.tamper in ("damaged", "replaced"))

    def on_box(self, s, ctx, box, rng):
        """Answers a box as the walk's user would, and notes it."""
        path = box.product()
        if path:
            self.running.append({"path": path, "hwnd": box.hwnd, "pid": box.pid})
            if ctx.completed and not ctx.product_box:
                ctx.product_box = path
                if ctx.final or rng.random() < 0.6:
                    self.end_programs_one(s, self.running[-1])
                    ctx.notes.append("closed the product")
                else:
                    ctx.notes.append("left the product running")
            return
        ctx.boxes.append(str(box))
        if box.caption == "SETUP Tunewrangler":
            raise Problem("a second setup dialog: " + str(box))
        b = box.buttons
        if ctx.kind == "quiet":
            # No one reads a box of a package manager's run: it waits there
            # for ever. Noted, then Cancel (or OK), to see what it leaves.
            ctx.violations.append("the quiet uninstall (/S) showed a box: %s" % box)
            ctx.notes.append("Cancel at %s" % box if IDCANCEL in b else "OK to %s" % box)
            s.do("press", box.hwnd, str(IDCANCEL if IDCANCEL in b else min(b or [IDOK])))
            return
        if ctx.kind == "install" and s.installing() and PICKER in box.text:
            raise Problem("Browse opened its folder picker while the install ran")
        if ctx.kind == "install" and s.installing() and box.pid != ctx.pid and ctx.plan and \
                not ctx.interfered:
            # The earlier uninstaller waits on its box: now the user (or the
            # system) does something to the dialog.
            ctx.interfered = rng.choices(["click Install", "click Browse", "close"], [0.4, 0.2, 0.4])[0]
            ctx.notes.append(ctx.interfered + " while the earlier uninstaller waits")
            if ctx.interfered == "close":
                s.do("post-close")
            else:
                s.do("click", "1016" if ctx.interfered == "click Install" else "1026")
            s.do("sleep", "1500")
            self.check_violations(s)
            # A close waits for the install to end: the dialog the install
            # reads (the check box) and answers through stays until then.
            if ctx.interfered == "close" and s.installing() and s.do("dialog-exists")[-1] == "dialog gone":
                raise Problem("the dialog was destroyed by a close while the install ran")
            return  # the box again, or what came instead of it
        if IDYES in b and IDNO in b:
            yes = ctx.final or rng.random() < (0.85 if ctx.kind == "interactive" else 0.7)
            ctx.notes.append("%s to %s" % ("Yes" if yes else "No", box))
            ctx.declined |= not yes
            s.do("press", box.hwnd, str(IDYES if yes else IDNO))
        elif IDRETRY in b and IDCANCEL in b:
            retry = ctx.retries < 3 and (ctx.final or rng.random() < 0.6)
            if retry:
                if ctx.final or rng.random() < 0.6:
                    self.end_programs(s, rng, all_of_them=ctx.final, notes=ctx.notes)
                ctx.retries += 1
                ctx.notes.append("Retry at %s" % box)
                s.do("press", box.hwnd, str(IDRETRY))
            else:
                ctx.notes.append("Cancel at %s" % box)
                ctx.declined = True
                ctx.own_cancel |= box.pid == ctx.pid and ctx.kind == "install"
                s.do("press", box.hwnd, str(IDCANCEL))
        elif list(b) == [IDOK] or (IDOK in b and IDCANCEL not in b):
            if box.caption == "Install is complete":
                ctx.completed = True
            else:
                ctx.notes.append("OK to %s" % box)
            s.do("press", box.hwnd, str(IDOK))
        else:  # a box of another kind: its Cancel, else its first button
            ctx.notes.append("an unknown box: %s" % box)
            s.do("press", box.hwnd, str(IDCANCEL if IDCANCEL in b or not b else min(b)))

    def end_programs_one(self, s, r):
        s.do("press", r["hwnd"], str(IDOK))
        if s.do("gone", str(r["pid"]), "15000")[-1].startswith("alive"):
            raise Problem("%s does not end after its OK" % r["path"])
        self.running.remove(r)

    def check_violations(self, s):
        if s.violations:
            raise Problem(s.violations[0])

    def run(self, s, ctx, rng, limit=300):
        """Answers what comes until the program under test has ended (and,
        after "Install is complete", until the product it starts is up)."""
        t0 = time.monotonic()
        idle_since = None
        while True:
            self.check_violations(s)
            if time.monotonic() - t0 > limit:
                raise Problem("no end within %d s; boxes: %s" % (limit, " | ".join(ctx.boxes[-3:])))
            f = s.do("next", "1000", self.skip())[-1].split("\t")
            if f[1] == "box":
                self.on_box(s, ctx, Box(f), rng)
                idle_since = None
                continue
            if f[1] == "exit":
                ctx.code = int(f[2])
                if ctx.kind == "install" and ctx.completed and ctx.code == 0:
                    return self.await_product(s, ctx, rng)
                return
            # Nothing came. An install attempt that has ended leaves the
            # dialog for another try: the user tries again or closes it.
            if ctx.kind != "install" or s.installing() or s.opened < ctx.attempts or ctx.completed or \
                    ctx.interfered == "close" or ctx.attempts == 99:
                continue
            idle_since = idle_since or time.monotonic()
            if ctx.declined or self.obstacles() or time.monotonic() - idle_since > 2:
                if not ctx.declined and not self.obstacles():
                    raise Problem("Install refused with nothing in the way: %s" % " | ".join(ctx.boxes[-3:]))
                if ctx.attempts < 3 and not ctx.final and rng.random() < 0.4:
                    if rng.random() < 0.7:
                        self.end_programs(s, rng, notes=ctx.notes)
                    ctx.attempts += 1
                    ctx.declined = False
                    ctx.notes.append("Install again")
                    s.do("click", "1016")
                else:
                    ctx.notes.append("closed the dialog")
                    s.do("close")
                    ctx.attempts = 99  # no further attempt: wait for the exit
                idle_since = None

    def await_product(self, s, ctx, rng):
        t0 = time.monotonic()
        while not ctx.product_box and time.monotonic() - t0 < 60:
            f = s.do("next", "1000", self.skip())[-1].split("\t")
            if f[1] == "box":
                self.on_box(s, ctx, Box(f), rng)
        if not ctx.product_box:
            raise Problem("Install is complete, but the product did not start")

    def install(self, rng, final=False):
        """The installer: a version, a folder (the proposed one, the default,
        another one, one every user may change), the check box, what the user
        does meanwhile."""
        before = self.model.copy()
        proposal = self.proposal()
        if final:
            # Over an installation whose uninstaller the user deleted, members
            # of the same names (see below).
            build = before.build if before.tamper == "deleted" else self.builds["this"]
            target, assocs = proposal, True
        else:
            build = rng.choices([self.builds["this"], self.builds["older"], self.builds["newer"]],
                                [0.5, 0.25, 0.25])[0]
            kind = rng.choices(["proposed", "default", "another", "open"], [0.55, 0.1, 0.2, 0.15])[0]
            if self.model.tamper == "deleted":
                # The user removed the uninstaller the box named: the same
                # folder, and members of the same names (no uninstaller of
                # ours takes the rest).
                kind = "proposed"
                same = [b for b in self.builds.values() if set(b.members) == set(before.build.members)]
                build = rng.choice(same)
            target = {"proposed": proposal, "default": sc.PF,
                      "another": rng.choice(["C:\\Apps%d\\Tunewrangler", "C:\\Tune%d"]) % rng.randint(1, 3),
                      "open": rng.choice(["C:\\Open%d", "C:\\Open%d\\Tunewrangler"]) % rng.randint(1, 2)}[kind]
            assocs = rng.random() < 0.75
        open_dir = "\\".join(target.split("\\")[:2]) if target.startswith("C:\\Open") else None
        kill_at = rng.randint(1, 220) if not final and rng.random() < 0.12 else None
        self.tell("install %s into %s%s%s%s" % (
            build, target, "" if target == proposal else " (proposed: %s)" % proposal,
            "" if assocs else ", box cleared", ", power cut at trace line %d" % kill_at if kill_at else ""))
        ctx = Context("install")
        ctx.plan, ctx.final = not final and rng.random() < 0.6, final
        # Without the earlier uninstaller (the user deleted it) nothing takes
        # the earlier associations: they stay, whatever the box says.
        new = Model("whole", build, target, assocs or (before.tamper == "deleted" and before.assocs))
        s = Session(self.w, kill_at)
        try:
            if open_dir and open_dir not in self.user_dirs:
                s.do("open-folder", open_dir)
                self.user_dirs.add(open_dir)
            ctx.pid = int(s.do("start", build.exe)[-1].rsplit("(", 1)[1].rstrip(")"))
            s.do("dialog")
            s.do("edit-is", proposal)
            if target != proposal:
                s.do("set-edit", target)
            if not assocs:
                s.do("uncheck")
            s.do("click", "1016")
            self.run(s, ctx, rng)
            problems = []
            self.observe(s, problems)
        except Killed:
            return self.after_power_cut(s, before, new, ctx)
        except Problem:
            self.note(ctx)
            raise
        finally:
            s.close()
        self.note(ctx)
        if ctx.code != 0:
            problems.append("the installer's exit code is %s, not 0" % ctx.code)
        p_new, p_before = self.problems_of(new), self.problems_of(before)
        cancel = [n[len("Cancel at "):] for n in ctx.notes if n.startswith("Cancel at ")]
        if ctx.completed or not p_new:
            # Done, whatever came between: every member, the entry, the links
            # and, with the box checked, the associations.
            problems += ["after the install: " + x for x in p_new]
            self.model = new
        elif not p_before:
            # Refused, declined or cancelled: as it was. With nothing in the
            # way and every question answered Yes, that is no outcome.
            if not ctx.declined and not self.obstacles() and not ctx.interfered and ctx.attempts < 99:
                problems.append("the install ended without installing, nothing in the way: " +
                                " | ".join(ctx.boxes))
        elif ctx.own_cancel and not self.problems_of(Model("listed", folder=target)) and \
                (self.entry() or {}).get("displayversion") == (REG_SZ, build.version):
            # Cancelled at the installer's own box once the earlier installation
            # was gone: the new entry stands, with an uninstaller that takes it.
            self.model = Model("listed", folder=target)
        elif all(x.startswith("associations: ") for x in p_new):
            problems.append("installed (exit code %s) without the associations, though the box was checked"
                            % ctx.code)
            problems += ["  " + x for x in p_new[:6]]
        else:
            what = ("a Cancel at " + cancel[-1]) if cancel else "the install"
            problems.append("%s left the machine neither as it was nor with %s installed" % (what, build))
            problems += ["  against what was there: " + x for x in p_before[:6]]
            problems += ["  against the install: " + x for x in p_new[:6]]
        problems += self.always()
        if problems:
            raise Problem("\n".join(problems))

    def note(self, ctx):
        for n in ctx.notes:
            self.tell("    " + n)

    def uninstall(self, rng, quiet, final=False):
        """The stored uninstall command, as Add/Remove Programs (interactive)
        or a package manager (/S) runs it."""
        before = self.model.copy()
        v = self.entry() or {}
        line = v.get("quietuninstallstring" if quiet else "uninstallstring", (0, ""))[1]
        kill_at = rng.randint(1, 90) if not final and rng.random() < 0.12 else None
        self.tell("%s uninstall: %s%s" % ("quiet" if quiet else "interactive", line,
                                         ", power cut at trace line %d" % kill_at if kill_at else ""))
        ctx = Context("quiet" if quiet else "interactive")
        ctx.final = final
        s = Session(self.w, kill_at)
        try:
            s.do("run", line)
            self.run(s, ctx, rng)
            problems = []
            self.observe(s, problems)
        except Killed:
            return self.after_power_cut(s, before, Model(), ctx)
        except Problem:
            self.note(ctx)
            raise
        finally:
            s.close()
        self.note(ctx)
        problems += ctx.violations
        codes = {0, 1, 3} if quiet else {0, 1}
        if ctx.code not in codes:
            problems.append("the uninstaller's exit code is %s, not one of %s" % (ctx.code, sorted(codes)))
        gone = ctx.code == 0 and not (not quiet and any(n.startswith("No to") for n in ctx.notes))
        p_none, p_before = self.problems_of(Model()), self.problems_of(before)
        if gone:
            problems += ["after the uninstall (exit 0): " + x for x in p_none]
            self.model = Model()
        elif p_before:
            what = ("a Cancel at %s" % [x for x in ctx.notes if x.startswith("Cancel")][-1][10:]
                    if any(x.startswith("Cancel") for x in ctx.notes) else "the uninstall")
            problems.append("%s (exit code %s) did not leave the installation as it was" % (what, ctx.code))
            problems += ["  " + x for x in p_before[:8]]
        elif not ctx.declined and not self.obstacles():
            problems.append("the uninstall removed nothing with nothing in the way (exit code %s)" % ctx.code)
        problems += self.always()
        if problems:
            raise Problem("\n".join(problems))

    def after_power_cut(self, s, before, after, ctx):
        """Every process died at the chosen line; the system restarts. What
        is left must be as it was, done, or listed with an uninstaller that
        takes it (or an entry alone, which Add/Remove Programs removes)."""
        s.close()
        self.note(ctx)
        self.tell("    the power went at trace line %d: %s" % (s.lines, s.trace[-1].strip() if s.trace else ""))
        self.restart()
        problems = []
        sess = self.first_session()
        try:
            self.observe(sess, problems)
        finally:
            sess.close()
        if not self.problems_of(before):
            state = "as it was"
        elif not self.problems_of(after):
            state, self.model = "done", after
        elif self.entry() is None:
            state = "no entry"
            problems.append("no entry, and the machine is not as it was: " +
                            "; ".join(self.problems_of(before)[:6]))
        elif not os.path.isfile(self.w.prefix.c(self.entry_exe())):
            state, self.model = "an entry alone", Model("dangling")
            problems += self.problems_of(self.model)
        else:
            state = "listed"
            self.model = Model("listed", folder=(self.entry().get("installlocation") or (0, ""))[1])
            problems += self.problems_of(self.model)
        self.tell("    after the restart: " + state)
        problems += self.always()
        if problems:
            raise Problem("\n".join(problems))

    def first_session(self):
        """The driver's first run after a restart. Under load Wine may end a
        program started while the restarted prefix still settles, before it
        is ready: that is Wine's, and the driver is started again."""
        for attempt in range(3):
            try:
                return Session(self.w)
            except Problem as e:
                if attempt == 2 or not getattr(e, "ended_early", False):
                    raise
                self.tell("    the driver ended before its first line after the restart: again")
                time.sleep(2)

    def restart(self):
        sc.power_cut(self.w)
        self.anchor = None
        self.running = []
        if self.holder:
            self.holder.p.kill()
            self.holder = None
        subprocess.run([*self.w.wine, "wineboot", "-r"], env=dict(os.environ, WINEDEBUG="-all"), timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.start_anchor()

    def start_product(self, rng):
        """A program of the installed product, started from its folder and
        left running: its own image holds its file."""
        # Not a member another program holds sharing nothing: the system
        # would refuse to start it, as Windows does.
        held = self.holder.path.lower() if self.holder else None
        names = [n for n in self.model.build.members if n.endswith(".exe") and n != "UNPLANT.exe" and
                 (self.model.folder + "\\" + n).lower() != held]
        first = rng.random() < 0.7 and "Tunewrangler.exe" in names
        if not names:
            self.tell("start no program: every one is held")
            return
        name = "Tunewrangler.exe" if first else rng.choice(sorted(names))
        path = self.model.folder + "\\" + name
        self.tell("start %s and leave it running" % path)
        subprocess.Popen([*self.w.wine, path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, env=dict(os.environ, WINEDEBUG="-all"))
        s = Session(self.w)
        try:
            t0 = time.monotonic()
            while time.monotonic() - t0 < 60:
                f = s.do("next", "1000", self.skip())[-1].split("\t")
                if f[1] == "box" and Box(f).product():
                    b = Box(f)
                    self.running.append({"path": b.product(), "hwnd": b.hwnd, "pid": b.pid})
                    if b.product().lower() == path.lower():
                        break
            else:
                raise Problem("%s did not start" % path)
        finally:
            s.close()

    def end_product(self, rng):
        r = rng.choice(self.running)
        self.tell("end %s (its OK)" % r["path"])
        s = Session(self.w)
        try:
            self.end_programs_one(s, r)
        finally:
            s.close()

    def hold(self, rng):
        name = rng.choice(sorted(n for n in os.listdir(self.w.prefix.c(self.model.folder))))
        path = self.model.folder + "\\" + name
        self.tell("another program holds %s" % path)
        self.holder = Holder(self.w, path)

    def release(self, rng):
        self.tell("the other program lets %s go" % self.holder.path)
        self.holder.release()
        self.holder = None

    def read_only(self, rng):
        host = self.w.prefix.c(self.model.folder)
        name = rng.choice(sorted(os.listdir(host)))
        self.tell("make %s\\%s read-only" % (self.model.folder, name))
        sc.read_only(self.w, self.model.folder + "\\" + name)

    def tamper(self, rng):
        """UNPLANT.exe damaged on the disk, or replaced by another program (as
        any user could in a folder open to them)."""
        path = self.w.prefix.c(self.model.folder + "\\UNPLANT.exe")
        how = rng.choice(["damaged", "replaced"])
        self.tell("%s\\UNPLANT.exe %s" % (self.model.folder, how))
        if how == "damaged":
            data = bytearray(self.model.build.members["UNPLANT.exe"])
            data[len(data) // 2] ^= 0xFF
            data = bytes(data[: len(data) * 3 // 4])
        else:
            data = open(os.path.join(self.w.build, "e2e", "fake_unplant.exe"), "rb").read()
        os.chmod(path, 0o644)
        open(path, "wb").write(data)
        self.tampered = data
        self.model.tamper = how

    def delete_uninstaller(self, rng):
        """As the box says: delete that uninstaller, then Install again."""
        self.tell("delete the %s %s\\UNPLANT.exe" % (self.model.tamper, self.model.folder))
        path = self.w.prefix.c(self.model.folder + "\\UNPLANT.exe")
        os.chmod(path, 0o644)
        os.remove(path)
        self.model.tamper = "deleted"

    def forget_entry(self, rng):
        """What Add/Remove Programs offers for an entry whose uninstaller is gone."""
        self.tell("remove the entry whose uninstaller is gone")
        s = Session(self.w)
        try:
            s.do("regdel", "HKLM", UNINSTALL)
            # The registry as it is now: the next step's proposal reads it.
            problems = []
            self.observe(s, problems)
        finally:
            s.close()
        self.model = Model()
        problems += self.problems_of(self.model) + self.always()
        if problems:
            raise Problem("\n".join(problems))

    def look(self, rng):
        """The installer opened and closed: nothing changes."""
        build = rng.choice(list(self.builds.values()))
        self.tell("open %s and close it" % build)
        s = Session(self.w)
        try:
            s.do("start", build.exe)
            s.do("dialog")
            s.do("edit-is", self.proposal())
            s.do("close")
            ctx = Context("look")
            self.run(s, ctx, rng, limit=60)
            if ctx.code != 0:
                raise Problem("closing the dialog: exit code %s" % ctx.code)
        finally:
            s.close()

    def choices(self):
        """The steps that fit the model, with their weights: upgrades and
        uninstalls come often."""
        m, c = self.model, []
        c.append((self.install, 8 if m.state == "none" else 6))
        c.append((self.look, 0.4))
        # An uninstaller held by another program, sharing nothing, does not
        # start at all: nothing of ours to walk.
        held = self.holder and self.holder.path.lower().endswith("\\unplant.exe")
        if m.state in ("whole", "listed") and not m.tamper and not held:
            c += [(lambda rng: self.uninstall(rng, True), 2.5), (lambda rng: self.uninstall(rng, False), 2.5)]
        if m.state == "whole":
            exes = [n for n in os.listdir(self.w.prefix.c(m.folder)) if n.lower().endswith(".exe")]
            if exes and len(self.running) < 2:
                c.append((self.start_product, 2 if not self.running else 0.5))
            if not self.holder:
                c.append((self.hold, 1.2))
            c.append((self.read_only, 1))
            if not m.tamper:
                c.append((self.tamper, 0.6))
        if self.running:
            c.append((self.end_product, 2))
        if self.holder:
            c.append((self.release, 1.5))
        if m.tamper in ("damaged", "replaced"):
            c.append((self.delete_uninstaller, 3))
        if m.state == "dangling":
            c = [(self.install, 3), (self.forget_entry, 3)]
        return c

    def walk(self):
        """The steps, then the closing Install and quiet uninstall."""
        self.start_anchor()
        try:
            for n in range(1, self.steps_wanted + 1):
                rng = random.Random("%d:%d" % (self.seed, n))
                steps, weights = zip(*self.choices())
                step = rng.choices(steps, weights)[0]
                self.at = n
                t0 = time.monotonic()
                step(rng)
                self.tell("    -> %s (%.1f s)" % (self.model, time.monotonic() - t0))
            self.finish()
        finally:
            self.stop_anchor()

    def finish(self):
        """Whatever the walk left: programs ended, the tampered uninstaller
        deleted as its box says, an entry alone removed; then an Install and
        the stored quiet uninstall leave the machine exactly as before."""
        rng = random.Random("%d:end" % self.seed)
        self.at = "end"
        self.tell("the programs end; an Install, then the stored quiet uninstall")
        s = Session(self.w)
        try:
            self.end_programs(s, rng, all_of_them=True)
        finally:
            s.close()
        if self.model.tamper in ("damaged", "replaced"):
            self.delete_uninstaller(rng)
        if self.model.state == "dangling":
            self.forget_entry(rng)
        self.install(rng, final=True)
        self.uninstall(rng, quiet=True, final=True)
        s = Session(self.w)
        try:
            for d in sorted(self.user_dirs):
                s.do("rm", d)
            problems = []
            self.observe(s, problems)
        finally:
            s.close()
        self.user_dirs = set()
        problems += self.problems_of(Model())
        if problems:
            raise Problem("after the closing install and quiet uninstall, the machine differs from "
                          "before the walk:\n" + "\n".join(problems))


def prepare(w, source):
    """The installers a walk runs: the given one and two copies whose archives
    carry an older version (with a member of another name) and a newer one."""
    this = Build(w, source, os.path.relpath(source))
    older = str(int(this.version) - 10000) if this.version > "20010101" else "20000101"
    newer = str(int(this.version) + 10000)
    sc.older_build(w, older, sc.OLDER, source, "walk-older")
    sc.older_build(w, newer, None, source, "walk-newer")
    return {"this": this,
            "older": Build(w, os.path.join(w.build, "e2e", "walk-older", "TunewranglerSetup.exe"), "older copy"),
            "newer": Build(w, os.path.join(w.build, "e2e", "walk-newer", "TunewranglerSetup.exe"), "newer copy")}


FOLDERS = ["C:\\Apps1", "C:\\Apps2", "C:\\Apps3", "C:\\Tune1", "C:\\Tune2", "C:\\Tune3", "C:\\Open1",
           "C:\\Open2", "C:\\unplant.log"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--bits", type=int, default=64, choices=(32, 64))
    ap.add_argument("--wow64", action="store_true",
                    help="32-bit programs in a 64-bit prefix, as on 64-bit Windows")
    ap.add_argument("--win32", action="store_true", help="the shipped i686 build: --bits 32 --wow64")
    ap.add_argument("--minutes", type=float, default=0, help="walk from seed to seed this long")
    ap.add_argument("--seed", type=int, help="the first walk's seed (default: a random one)")
    ap.add_argument("--seeds", default="", help="walk exactly these seeds (joined by commas)")
    ap.add_argument("--steps", type=int, default=30, help="steps in each walk")
    ap.add_argument("--exe", help="walk this installer (a host path), not the build's own")
    args = ap.parse_args()
    if args.win32:
        args.bits, args.wow64 = 32, True
    say = lambda *a, **k: print(*a, **k, flush=True)
    if args.wow64:
        sc.PF = "C:\\Program Files (x86)\\Tunewrangler"
    w = World(args.build, args.bits, args.wow64)
    w.prefix = LivePrefix(w.prefix.path, view32=args.wow64)
    source = os.path.abspath(args.exe) if args.exe else os.path.join(w.build, "TunewranglerSetup.exe")
    machine = pefile.PE(source, fast_load=True).FILE_HEADER.Machine
    if (machine == 0x14C) != (args.bits == 32):
        sys.exit("%s is an %s installer: walk it with the %s build%s" % (
            source, "i686" if machine == 0x14C else "x86-64", "win32" if machine == 0x14C else "win64",
            " (--win32)" if machine == 0x14C else ""))
    builds = prepare(w, source)
    # A machine without any of it, the registry and drive C: as they are then.
    w.clean()
    w.drive(*[x for d in FOLDERS for x in ("rm", d)])
    s = Session(w)
    roots = Walk(w, builds, 0, 0, ({}, set()), say).roots
    try:
        w.prefix.load(s.do("regdump", ",".join(roots)))
    finally:
        s.close()
    base = (dict(w.prefix.machine()), sc.drive_listing(w))

    if args.seeds:
        seeds = [int(x) for x in args.seeds.split(",")]
    else:
        first = args.seed if args.seed is not None else random.SystemRandom().randrange(1, 10 ** 6)
        seeds = range(first, first + 10 ** 6) if args.minutes else [first]
    t0, walked, steps = time.monotonic(), 0, 0
    for seed in seeds:
        if walked and args.minutes and time.monotonic() - t0 > args.minutes * 60:
            break
        walk = Walk(w, builds, seed, args.steps, base, say)
        say("== walk, seed %d: %d steps over %s" % (seed, args.steps, builds["this"]))
        t1 = time.monotonic()
        try:
            walk.walk()
        except Problem as e:
            sc.power_cut(w)
            subprocess.run(["/usr/lib/wine/wineserver64", "-k"], env=dict(os.environ))
            say("FAIL  seed %d, step %s of the walk: %s" % (seed, walk.at, str(e).replace("\n", "\n      ")))
            say("      the steps so far:")
            for line in walk.log:
                say("        " + line)
            say("      again: ./test.sh --walk 0 --seed %d --steps %d%s%s" % (
                seed, args.steps, " --exe " + args.exe if args.exe else "", " --win32" if args.wow64 else ""))
            return 1
        walked += 1
        steps += args.steps
        say("PASS  seed %d: %d steps, %.0f s (%.1f s a step)" % (
            seed, args.steps, time.monotonic() - t1, (time.monotonic() - t1) / max(args.steps, 1)))
    say("%d walks, %d steps, %.0f s" % (walked, steps, time.monotonic() - t0))
    return 0


if __name__ == "__main__":
    sys.exit(main())
