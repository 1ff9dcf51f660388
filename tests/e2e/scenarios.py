#!/usr/bin/python3
"""End-to-end scenarios: the real TunewranglerSetup.exe, worked as a user
would by driver.exe under Wine and Xvfb, then the machine's state read back
independently (registry files, drive C:, lnkinfo, the trace).

usage: scenarios.py BUILD_DIR [--bits 64|32 [--wow64]] [--only NAME,...]
                    [--shard K/N --work DIR]
Needs WINEPREFIX (a booted prefix; for --bits 32 one made with WINEARCH=win32,
for --bits 32 --wow64 a 64-bit one, as on 64-bit Windows) and DISPLAY; some
scenarios mount tmpfs drives and need root. The 32-bit build runs under
qemu-i386 (cmake/setup-emulation.sh)."""
import argparse
import fcntl
import filecmp
import glob
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import struct
import tempfile
import time

import pefile

from wineenv import REG_BINARY, REG_DWORD, REG_EXPAND_SZ, REG_MULTI_SZ, REG_SZ, Prefix, lnkinfo, trace

UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\Tunewrangler"
SESSION_MANAGER = "system\\currentcontrolset\\control\\session manager"
PRODUCT = "Software\\Tunewrangler"
PF = "C:\\Program Files\\Tunewrangler"  # "C:\\Program Files (x86)\\Tunewrangler" under WoW64
START = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Tunewrangler"
PROGRAMS = ["Tunewrangler", "Fendrick", "Portmaven", "Sondly", "UNPLANT"]
OUR_CLASSES = [".mid", ".kar", ".rmi", ".wav", ".sf2", ".dls", ".mod", "midfile", "wavfile",
               "sf2file", "dlsfile", "modfile", "txtfile\\shell\\Play_with_Tunewrangler",
               "Directory\\shell\\Tunewrangler_PlaySongs", "Directory\\shell\\Tunewrangler_PlayWAVs"
               ] + ["Applications\\%s.exe" % a for a in
                    ["Tunewrangler", "Fendrick", "Pressvox", "Sondly", "Bankrift", "Lorrow",
                     "Quennet"]]


class Failed(Exception):
    pass


class World:
    def __init__(self, build, bits, wow64=False):
        self.build = os.path.abspath(build)
        emu = os.environ.get("EMU", "/opt/tunewrangler-emu") + "/usr/lib/wine/"
        if wow64:  # 64-bit Wine hands the 32-bit programs to qemu-i386
            self.wine = [emu + "wine64"]
        elif bits == 32:
            self.wine = [emu + "wine-preloader", emu + "wine"]
        else:
            self.wine = ["/usr/lib/wine/wine64"]
        self.wow64 = wow64
        self.bits = bits
        self.prefix = Prefix(os.environ["WINEPREFIX"], view32=wow64)
        self.installer = self.win(os.path.join(self.build, "TunewranglerSetup.exe"))
        self.product = os.path.join(self.build, "demo-product")
        self.problems = []
        # The Windows code page the programs run in, from the locale Wine
        # takes it from (None: the machine's own, a Western one).
        self.codepage, self.locale = None, None

    def in_code_page(self, codepage, locale):
        self.codepage, self.locale = codepage, locale

    def ansi(self, text):
        """text as the programs' ANSI strings are read back (a trace line,
        the driver's output): its bytes in the code page."""
        return text.encode("cp%d" % self.codepage).decode("latin-1") if self.codepage else text

    @staticmethod
    def win(host_path):
        return "Z:" + host_path.replace("/", "\\")

    def drive(self, *steps, expect_pass=True, under=(), flush=True):
        """Runs the driver with steps (under a command such as strace); then,
        unless a program beside it still runs, waits for the registry files;
        returns (stdout, trace lines)."""
        env = dict(os.environ, WINEDEBUG="-all,+debugstr")
        if self.locale:
            env["LC_ALL"] = self.locale
        # Files, not pipes: a process the driver's run started may outlive it
        # (Explorer, restarted for a window) and would hold a pipe open. The
        # driver writes in the programs' code page.
        out_encoding = "cp%d" % self.codepage if self.codepage else None
        with tempfile.TemporaryFile("w+", encoding=out_encoding, errors="replace") as o, \
                tempfile.TemporaryFile("w+", errors="replace") as e:
            p = subprocess.Popen([*under, *self.wine, os.path.join(self.build, "e2e", "driver.exe"), *steps],
                                 stdout=o, stderr=e, text=True, env=env)
            try:
                p.wait(timeout=300)
            except subprocess.TimeoutExpired:
                p.kill()
                o.seek(0)
                raise subprocess.TimeoutExpired(p.args, 300, output=o.read())
            if flush:
                self.prefix.flush()
            o.seek(0)
            e.seek(0)
            out, err = o.read().replace("\r\n", "\n"), e.read()
        if expect_pass and p.returncode != 0:
            raise Failed("driver: " + " / ".join(out.strip().splitlines()[-3:]) if out.strip() else
                         "driver failed: " + err[-2000:])
        return out, trace(err)

    def clean(self):
        """No earlier installation: no uninstall entry, folders or classes."""
        steps = ["regdel", "HKLM", UNINSTALL, "regdel", "HKLM", PRODUCT, "rm", PF, "rm", START]
        for k in OUR_CLASSES:
            steps += ["regdel", "HKCR", k]
        if self.wow64:  # what a 64-bit run left in the other view
            steps += ["regdel64", UNINSTALL, "regdel64", PRODUCT]
        self.drive(*steps)
        if os.path.exists(self.prefix.c("c:\\rats.html")):
            os.remove(self.prefix.c("c:\\rats.html"))

    def check(self, ok, what):
        if not ok:
            self.problems.append(what)

    # What the machine holds after an install

    def files_match(self, windows_dir):
        host = self.prefix.c(windows_dir)
        sources = [os.path.join(self.product, n) for n in sorted(os.listdir(self.product))]
        for source in sources + [os.path.join(self.build, "UNPLANT.exe")]:
            target = os.path.join(host, os.path.basename(source))
            self.check(os.path.isfile(target) and filecmp.cmp(source, target, shallow=False),
                       "member %s not written byte for byte into %s" % (source, windows_dir))

    def uninstall_entry(self, d, expand=False):
        v = self.prefix.key("m", UNINSTALL)
        if v is None:
            self.problems.append("no uninstall key")
            return
        t = REG_EXPAND_SZ if expand else REG_SZ
        want = {"displayicon": (t, d + "\\Tunewrangler.exe"), "displayname": (REG_SZ, "Tunewrangler"),
                "publisher": (REG_SZ, "Zavik"), "uninstallstring": (t, '"%s\\UNPLANT.exe"' % d),
                "quietuninstallstring": (t, '"%s\\UNPLANT.exe" /S' % d),
                "norepair": (REG_DWORD, 1), "nomodify": (REG_DWORD, 1),
                "installlocation": (t, d), "displayversion": (REG_SZ, "20261208")}
        total = sum(os.path.getsize(os.path.join(self.product, n)) for n in os.listdir(self.product))
        kib = (total + os.path.getsize(os.path.join(self.build, "UNPLANT.exe")) + 1023) // 1024
        want["estimatedsize"] = (REG_DWORD, kib)
        # What a later installer checks before it runs that uninstaller.
        unplant = open(os.path.join(self.build, "UNPLANT.exe"), "rb").read()
        want["uninstallerdigest"] = (REG_BINARY, hashlib.sha256(unplant).digest())
        for name, value in want.items():
            self.check(v.get(name) == value, "uninstall %s is %r, not %r" % (name, v.get(name), value))

    def shortcuts(self, d):
        host = self.prefix.c(START)
        home = lnkinfo(os.path.join(host, "_Tunewrangler_Homepage.lnk"), self.codepage)
        self.check(home.get("Working directory") == d, "home page link working dir %r" % home)
        self.check("tunewrangler.example" in home.get("Name", ""), "home page link target %r" % home)
        for name in PROGRAMS:
            f = lnkinfo(os.path.join(host, name + ".lnk"), self.codepage)
            self.check(f.get("Local path") == "%s\\%s.exe" % (d, name), "%s.lnk target %r" % (name, f))
            self.check(f.get("Working directory", "") == "", "%s.lnk working dir %r" % (name, f))
            self.check(f.get("Show Window value") == "0x00000000", "%s.lnk show cmd %r" % (name, f))
            self.check(f.get("Command line arguments", "") == "", "%s.lnk arguments" % name)

    def classes(self, d, expand=False):
        t = REG_EXPAND_SZ if expand else REG_SZ
        cmd = '"%s\\Fendrick.exe" %%1' % d
        v = self.prefix.key("c", "midfile\\shell\\Edit_with_Fendrick\\command") or {}
        self.check(v.get("") == (t, cmd), "Fendrick verb %r, not %r" % (v.get(""), (t, cmd)))
        v = self.prefix.key("c", "midfile\\shell") or {}
        self.check(v.get("") == (REG_SZ, "Play_with_Tunewrangler"), "midfile default verb %r" % v)
        v = self.prefix.key("c", "Directory\\shell\\Tunewrangler_PlaySongs\\command") or {}
        self.check(v.get("") == (t, '"%s\\Tunewrangler.exe" DIR %%1' % d), "folder verb %r" % v)
        self.check(self.prefix.key("c", "sf2file\\DefaultIcon") is None, "sf2file got an icon")

    def snapshot(self):
        """The registry the tables touch, the uninstall key and the product's
        record; the Start Menu folder and Program Files."""
        m = self.prefix.machine()
        keys = [self.prefix.stored(UNINSTALL), self.prefix.stored(PRODUCT)] + [
            "software\\classes\\" + k for k in OUR_CLASSES + ["txtfile"]]
        reg = {k: v for k, v in m.items()
               if any(k == x.lower() or k.startswith(x.lower() + "\\") for x in keys)}
        pf = os.path.dirname(self.prefix.c(PF))
        return reg, sorted(os.listdir(pf)), os.path.exists(self.prefix.c(START))


def in_order(lines, wanted):
    """Whether the trace holds the wanted texts in this order (indent aside)."""
    bodies = [l.split(" ", 1)[1].strip() if " " in l else "" for l in lines]
    i = 0
    for b in bodies:
        if i < len(wanted) and b == wanted[i]:
            i += 1
    return i == len(wanted)


# Scenarios

def fresh_install(w):
    w.clean()
    out, tr = w.drive("start", w.installer, "dialog", "edit-is", PF, "check-is", "1",
                      "click", "1016", "box", "Install is complete",
                      "You're AWESOME !!\r\n\r\nThanks for trying Tunewrangler.",
                      "product", "Tunewrangler", "exit", "0")
    w.files_match(PF)
    w.uninstall_entry(PF)
    w.shortcuts(PF)
    w.classes(PF)
    w.check('"%s\\Tunewrangler.exe"' % PF in out, "product command line")
    if w.wow64:
        # What 64-bit programs read: the entry and the record only in the 32-bit
        # view, the shell registrations in the view both share.
        m = w.prefix.machine()
        has = lambda key: any(x == key or x.startswith(key + "\\") for x in m)
        for k in (UNINSTALL, PRODUCT):
            w.check(not has(k.lower()) and has(w.prefix.stored(k)), "%s in the wrong view" % k)
        w.check("software\\wow6432node\\classes\\midfile" not in m, "classes in the 32-bit view")
    w.check(in_order(tr, ["{ SETUP::Open", "} SETUP::Open", "{ SETUP::Inst",
                          "making program files at " + PF, "uninstall info",
                          "making start menu at " + START, "file assocs...",
                          "tell shell to redo stuff;  say ok;  unbusy", "{ Hey",
                          "Install is complete", "} Hey", "} SETUP::Inst"]), "trace order")


def odd_folder_no_assocs(w):
    w.clean()
    d = "C:\\a;b\\Tune"
    w.drive("rm", "C:\\a;b")
    out, tr = w.drive("start", w.installer, "dialog", "set-edit", d + "\\", "uncheck",
                      "click", "1016", "box", "Install is complete", "You're",
                      "product", "Tunewrangler", "exit", "0")
    w.files_match(d)
    w.uninstall_entry(d)  # the typed trailing backslash is not stored
    for k in OUR_CLASSES:
        w.check(w.prefix.key("c", k) is None, "HKCR\\%s written with the box cleared" % k)
    w.check("file assocs..." not in [l.split(" ", 1)[1].strip() for l in tr], "assoc trace")
    w.check(in_order(tr, ["tell shell to redo stuff;  say ok;  unbusy"]), "shell not told")
    w.check(in_order(tr, ["fn=C:\\a;b\\Tune\\version.txt len=10 wrote=10"]), "member path")
    w.drive("rm", "C:\\a;b")


def invalid_dirs(w):
    """Every typo and every path that is not a folder gets its box; the
    dialog stays with the text as typed, and nothing is written or deleted."""
    w.clean()
    with open(w.prefix.c("C:\\blockfile"), "w") as f:
        f.write("nineteen bytes here")
    open(w.prefix.c("C:\\emptyfile"), "w").close()
    before = w.snapshot()
    invalid = "fill in a valid Install Dir"
    name = invalid + ":\r\nWindows can't name a folder \""
    long_dir = "C:\\" + "x" * 231  # 234 characters, one over
    cases = [("", invalid), ("C:", invalid), ("C:folder", invalid), ("\\\\server\\share", invalid),
             ("C:\\what?\\x", invalid), ("Q:\\nodrive", invalid),
             ("C:\\blockfile", "C:\\blockfile is a file, not a folder: pick another Install Dir"),
             ("C:\\emptyfile\\sub", "C:\\emptyfile is a file, not a folder"),
             ("C:\\x*y", name + "x*y\""), ("C:\\a<b", name), ("C:\\p|b", name),
             ('C:\\q"t', name), ("C:\\CON\\x", name + "CON\""), ("C:\\nul", name),
             ("C:\\a:b", name), ("C:\\Sp ", name + "Sp \""), ("C:\\Sp.", name),
             ("C:\\a\\\\b", name + "\""),
             ("C:\\%SystemRoot%\\x", "Install Dir can't hold a %"),
             ("C:\\100%\\x", "Install Dir can't hold a %"),
             ("C:\\", "pick a folder, not a whole drive"),
             (long_dir, "Install Dir is too long:\r\nit may have at most 233 characters.")]
    steps = ["start", w.installer, "dialog"]
    for d, why in cases:
        steps += ["set-edit", d, "click", "1016", "box", "Hey...", why, "edit-is", d]
    out, tr = w.drive(*steps, "close", "exit", "0")
    w.check(open(w.prefix.c("C:\\blockfile")).read() == "nineteen bytes here", "blockfile changed")
    w.check(os.path.isfile(w.prefix.c("C:\\emptyfile")), "empty file deleted")
    w.check(not any("hmmm" in l for l in tr), "a file was deleted")
    w.check(w.snapshot() == before, "registry or folders changed by a refusal")
    w.check(sum(1 for l in tr if l.endswith("} SETUP::Inst")) == len(cases),
            "each refusal closes its scope")
    for f in ("C:\\blockfile", "C:\\emptyfile"):
        os.remove(w.prefix.c(f))


def awkward_names(w):
    """Names that must keep working: quoted in every command line, verbs that
    run, and each earlier installation and its folder removed by the next
    install, into another folder."""
    w.clean()
    song = w.prefix.c("C:\\song.mid")
    open(song, "w").close()
    dirs = ["C:\\Program Files\\Tune & Wrangler", "C:\\a;b\\c", "C:\\Caf\u00e9 M\u00fcller",
            "C:\\" + "n" * 230]
    for i, d in enumerate(dirs):
        install(w, d)
        w.files_match(d)
        w.uninstall_entry(d)
        w.classes(d)
        out, tr = w.drive("shell-open", "Edit_with_Fendrick", "C:\\song.mid", "product", "Fendrick")
        ansi = d.encode("cp1252").decode("utf-8", "replace")  # as the driver's output reads
        w.check('"%s\\Fendrick.exe" ' % ansi in out and "song.mid" in out, "verb ran: " + out)
        if i:
            w.check(not os.path.exists(w.prefix.c(dirs[i - 1])), "%s is still there" % dirs[i - 1])
    uninstall(w, dirs[-1], "box", "Remove Tunewrangler", "Tunewrangler has been removed.")
    os.remove(song)
    w.drive("rm", "C:\\a;b")


def unwritable_member(w):
    """A member the file system will not let us write (a folder of its name
    stands there) is named with the system's reason, not with advice to close
    programs; the members written before it go again, and nothing is recorded."""
    w.clean()
    d = "C:\\Blocked"
    shutil.rmtree(w.prefix.c(d), ignore_errors=True)
    os.makedirs(os.path.join(w.prefix.c(d), "Sondly.exe"))
    before = w.snapshot()
    out, tr = w.drive("start", w.installer, "dialog",
                      "set-edit", d, "click", "1016", "box", "Hey...",
                      "Couldn't write " + d + "\\Sondly.exe\r\n", "no-key", UNINSTALL,
                      "edit-is", d, "close", "exit", "0")
    w.check("then press Install again" not in out, "a read-only file blamed on a running program: " + out)
    w.check(in_order(tr, ["fn=%s\\Fendrick.exe len=%d wrote=%d" % ((d,) + (member_size(w, "Fendrick.exe"),) * 2)]),
            "Fendrick.exe not written before the blocked member")
    w.check(os.listdir(w.prefix.c(d)) == ["Sondly.exe"], "left behind: %r" % os.listdir(w.prefix.c(d)))
    w.check(w.snapshot() == before, "a failed extraction left a record")
    w.drive("rm", d)


def member_size(w, name):
    return os.path.getsize(os.path.join(w.product, name))


def long_start_menu(w):
    """A Start Menu folder too deep for the links: a box, no shortcuts, and
    the install goes on to the end."""
    w.clean()
    folders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"
    deep = "C:\\" + "s" * 217  # 220 characters
    os.makedirs(w.prefix.c(deep), exist_ok=True)
    try:
        out, tr = w.drive("regset", folders, "Common Programs", deep, "start", w.installer, "dialog",
                          "click", "1016", "box", "Hey...", "Your Start Menu's path is too long",
                          "box", "Install is complete", "You're", "product", "Tunewrangler",
                          "exit", "0")
        w.uninstall_entry(PF)
        w.check(os.listdir(w.prefix.c(deep)) == [], "shortcuts made in the deep folder")
    finally:
        os.rmdir(w.prefix.c(deep))
        w.drive("regunset", "HKLM", folders, "Common Programs")


def stand_in_uninstaller(w, folder):
    """The tests' stand-in for an earlier uninstaller (e2e/fake_unplant.exe)
    put in folder (a host path) as UNPLANT.exe, its log cleared; returns the
    driver steps that record its digest with the entry, as an installer of
    ours records the uninstaller it installs."""
    exe = os.path.join(w.build, "e2e", "fake_unplant.exe")
    shutil.copy(exe, os.path.join(folder, "UNPLANT.exe"))
    log = w.prefix.c("C:\\unplant.log")
    if os.path.exists(log):
        os.remove(log)
    return ["regbin", UNINSTALL, "UninstallerDigest", hashlib.sha256(open(exe, "rb").read()).hexdigest()]


def stand_in_log(w):
    log = w.prefix.c("C:\\unplant.log")
    return open(log).read() if os.path.exists(log) else ""


# The command line of a copy run from a new folder for administrators only.
RUN_FROM_COPY = re.compile(r'started: "C:\\windows\\temp\\UNPLANT-[0-9a-f]{16}\\UNPLANT\.exe" shh\n',
                           re.IGNORECASE)


def damaged_installer(w):
    """One flipped byte in the archive of a copy: the fatal page, exit 99,
    and nothing written, not even the earlier installation's uninstaller run."""
    w.clean()
    exe = os.path.join(w.build, "e2e", "damaged", "TunewranglerSetup.exe")
    os.makedirs(os.path.dirname(exe), exist_ok=True)
    data = bytearray(open(os.path.join(w.build, "TunewranglerSetup.exe"), "rb").read())
    pe = pefile.PE(data=bytes(data))
    glom = [lang.data.struct for t in pe.DIRECTORY_ENTRY_RESOURCE.entries if str(t.name) == "GLOM"
            for r in t.directory.entries if r.id == 173 for lang in r.directory.entries][0]
    data[pe.get_offset_from_rva(glom.OffsetToData) + glom.Size // 2] ^= 0x01
    open(exe, "wb").write(data)
    old = w.prefix.c("C:\\Old Apps\\Tunewrangler")
    shutil.rmtree(w.prefix.c("C:\\Old Apps"), ignore_errors=True)
    os.makedirs(old)
    trust = stand_in_uninstaller(w, old)
    w.drive("regset", UNINSTALL, "UninstallString", '"C:\\Old Apps\\Tunewrangler\\UNPLANT.exe"', *trust)
    before = w.snapshot()
    w.drive("start", w.win(exe), "no-dialog", "3000", "exit", "99")
    page = open(w.prefix.c("c:\\rats.html"), encoding="latin-1", newline="").read()
    w.check("<h1><b>The installer is damaged: download it again\r\n</b></h1>" in page, page)
    w.check(not stand_in_log(w), "earlier uninstaller was run")
    w.check(w.snapshot() == before, "a damaged installer changed the machine")
    shutil.rmtree(w.prefix.c("C:\\Old Apps"), ignore_errors=True)


def reinstall(w):
    fresh_install(w)
    before = w.snapshot()
    host = w.prefix.c(PF)
    with open(os.path.join(host, "Fendrick.exe"), "wb") as f:
        f.write(b"damaged")
    with open(os.path.join(host, "my notes.txt"), "w") as f:
        f.write("keep me")
    # The earlier installation's uninstaller, by a release that recorded no
    # digest of it: it runs where it lies, as such a release's always did.
    stand_in_uninstaller(w, host)
    out, tr = w.drive("regunset", "HKLM", UNINSTALL, "UninstallerDigest",
                      "start", w.installer, "dialog", "sleep", "2000", "no-file", "C:\\unplant.log",
                      "edit-is", PF, "click", "1016", "box", "Install is complete", "You're",
                      "product", "Tunewrangler", "exit", "0")
    log = stand_in_log(w)
    w.check(log.endswith("ended\n"), "the install did not wait for the uninstaller: " + log)
    w.check('started: "%s\\UNPLANT.exe" shh' % PF in log, "uninstaller: " + log)
    w.files_match(PF)
    w.check(open(os.path.join(host, "my notes.txt")).read() == "keep me", "other file touched")
    w.check(w.snapshot() == before, "registry differs after a second install")


def earlier_elsewhere(w):
    """Opening and closing runs nothing; Install into another folder runs the
    earlier uninstaller, then takes its file and nothing else from its folder."""
    w.clean()
    old = w.prefix.c("C:\\Old Apps\\Tunewrangler")
    for value in ["C:\\Old Apps\\Tunewrangler\\UNPLANT.exe",
                  '"C:\\Old Apps\\Tunewrangler\\UNPLANT.exe"']:
        shutil.rmtree(w.prefix.c("C:\\Old Apps"), ignore_errors=True)
        os.makedirs(old)
        trust = stand_in_uninstaller(w, old)
        w.drive("regset", UNINSTALL, "UninstallString", value, *trust,
                "start", w.installer, "dialog", "sleep", "2000",
                "edit-is", "C:\\Old Apps\\Tunewrangler", "close", "exit", "0")
        w.check(not stand_in_log(w), "opening ran the uninstaller")
        w.check(not os.path.exists(w.prefix.c(PF)), "closing installed something")
    w.drive("start", w.installer, "dialog", "set-edit", PF, "click", "1016",
            "box", "Install is complete", "You're", "product", "Tunewrangler", "exit", "0")
    log = stand_in_log(w)
    w.check(log.count("started:") == 1 and log.endswith("ended\n") and RUN_FROM_COPY.match(log),
            "run as " + log)
    w.check(not os.path.exists(old), "the old folder is still there")
    w.files_match(PF)
    w.uninstall_entry(PF)
    shutil.rmtree(w.prefix.c("C:\\Old Apps"), ignore_errors=True)


def earlier_gone(w):
    w.clean()
    w.drive("rm", "C:\\Gone")
    out, tr = w.drive("regset", UNINSTALL, "UninstallString", "C:\\Gone\\Tunewrangler\\UNPLANT.exe",
                      "start", w.installer, "dialog", "edit-is", "C:\\Gone\\Tunewrangler",
                      "click", "1016", "box", "Install is complete", "You're",
                      "product", "Tunewrangler", "exit", "0")
    w.check(in_order(tr, ["{ SETUP::Inst",
                          "earlier uninstaller is gone, not run: C:\\Gone\\Tunewrangler\\UNPLANT.exe",
                          "making program files at C:\\Gone\\Tunewrangler"]),
            "no trace of the missing uninstaller")
    w.files_match("C:\\Gone\\Tunewrangler")
    w.drive("rm", "C:\\Gone")
    # A folder the Install button would refuse is not proposed: the default is.
    for old in ["C:\\" + "g" * 231, "C:\\bad|dir"]:
        out, tr = w.drive("regset", UNINSTALL, "UninstallString", old + "\\UNPLANT.exe",
                          "start", w.installer, "dialog", "edit-is", PF, "close", "exit", "0")
        w.check(any(("earlier folder not proposed: %s: " % old) in l for l in tr), "why not: %r" % tr)


def browse(w):
    w.clean()
    deep = "C:\\" + "d" * 218  # 221 characters: with \\Tunewrangler one over
    os.makedirs(w.prefix.c(deep), exist_ok=True)
    w.drive("start", w.installer, "dialog",
            "set-edit", "C:\\windows\\Tunewrangler", "click", "1026", "picker", "ok",
            "edit-is", "C:\\windows\\Tunewrangler",
            "set-edit", "C:\\users", "click", "1026", "picker", "ok",
            "edit-is", "C:\\users\\Tunewrangler",
            "set-edit", "C:", "click", "1026", "picker", "ok", "edit-is", "C:\\Tunewrangler",
            "set-edit", "C:\\windows\\TUNEWRANGLER", "click", "1026", "picker", "cancel",
            "edit-is", "C:\\windows\\TUNEWRANGLER",
            "set-edit", deep, "click", "1026", "picker", "ok",
            "box", "Hey...", "Install Dir is too long", "edit-is", deep, "close", "exit", "0")
    os.rmdir(w.prefix.c(deep))


def held_member(w):
    w.clean()
    d = "C:\\HeldTest"
    shutil.rmtree(w.prefix.c(d), ignore_errors=True)
    os.makedirs(w.prefix.c(d))
    open(os.path.join(w.prefix.c(d), "Sondly.exe"), "w").write("running")
    # The product runs and holds a member: nothing is registered, the dialog
    # stays, and once the program is closed Install completes.
    out, tr = w.drive("start", w.installer, "dialog", "set-edit", d, "hold", d + "\\Sondly.exe",
                      "click", "1016", "box", "Hey...", "Couldn't write " + d + "\\Sondly.exe\r\n",
                      "no-key", UNINSTALL, "no-key", PRODUCT + "\\Members",
                      "no-file", d + "\\Fendrick.exe", "edit-is", d, "release", "click", "1016",
                      "box", "Install is complete", "You're", "product", "Tunewrangler",
                      "exit", "0")
    n = os.path.getsize(os.path.join(w.product, "Sondly.exe"))
    w.check(in_order(tr, ["fn=C:\\HeldTest\\Sondly.exe len=%d wrote=0" % n, "} SETUP::Inst",
                          "{ SETUP::Inst", "fn=C:\\HeldTest\\Sondly.exe len=%d wrote=%d" % (n, n)]),
            "trace of the held member and the retry")
    w.files_match(d)
    w.uninstall_entry(d)
    shutil.rmtree(w.prefix.c(d), ignore_errors=True)


def fatal_reg_type(w):
    w.clean()
    w.drive("regset", UNINSTALL, "#UninstallString", "7", "start", w.installer, "exit", "99")
    page = open(w.prefix.c("c:\\rats.html"), encoding="latin-1", newline="").read()
    w.check("<h1><b>RegGet::Get  RegQueryValueEx  not string!\r\n</b></h1>" in page, page)
    w.check("TunewranglerSetup.exe died :(" in page, "page names the program")
    w.clean()  # a stored value of the wrong type ends every later start, as it should


def page_write_fails(w):
    """A report whose own page cannot be written (a full disk) reports that
    failure in turn, but only so deep, and the process still ends with 99."""
    etc = os.path.join(roaming(w), "tests", "etc")
    os.makedirs(etc, exist_ok=True)
    page = os.path.join(etc, "rats.html")
    if os.path.lexists(page):
        os.remove(page)
    os.symlink("/dev/full", page)
    try:
        env = dict(os.environ, WINEDEBUG="-all,+debugstr")
        p = subprocess.run([*w.wine, os.path.join(w.build, "tests", "child.exe"), "die", "x", "-null"],
                           capture_output=True, text=True, env=env, timeout=120, errors="replace")
        tr = trace(p.stderr)
        w.check(p.returncode == 99, "exit code %d" % p.returncode)
        nested = sum(1 for l in tr if "{ Die msg=File::Put  WriteFile" in l)
        w.check(nested == 3, "%d nested reports" % nested)
        w.check(any(l.endswith("die: nested report, no page") for l in tr), "no stop line")
    finally:
        shutil.rmtree(os.path.join(roaming(w), "tests"), ignore_errors=True)


def roaming(w):
    """The test user's roaming application-data folder on the host."""
    return [r for r in glob.glob(os.path.join(w.prefix.path, "drive_c", "users", "*", "AppData",
                                              "Roaming")) if "/Public/" not in r][0]


def crash_in_installer(w):
    """A fault in a thread of the real installer: a dump in the diagnostics
    folder (made now, as on a fresh machine), the page beside it naming the
    dump, exit 99; the dbghelp.dll planted beside the installer never loads."""
    w.clean()
    folder = w.prefix.c("C:\\Downloads")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(os.path.join(w.build, "TunewranglerSetup.exe"), folder)
    shutil.copy(os.path.join(w.build, "e2e", "dbghelp.dll"), folder)
    marker = w.prefix.c("C:\\planted-dbghelp-loaded.txt")
    if os.path.exists(marker):
        os.remove(marker)
    diag = os.path.join(roaming(w), "Downloads")
    shutil.rmtree(diag, ignore_errors=True)
    # A crashed process cannot ask the desktop shell to open the page, and
    # starts no browser with its own rights: a box names the page.
    out, tr = w.drive("start", "C:\\Downloads\\TunewranglerSetup.exe", "dialog", "crash-thread",
                      "box", "Tunewrangler", "Tunewrangler's setup has stopped on an error",
                      "exit", "99")
    w.check("\\Downloads\\etc\\rats.html" in out, "the box does not name the page: " + out)
    w.check(not os.path.exists(marker), "the planted dbghelp.dll was loaded")
    dump = os.path.join(diag, "etc", "rats.dmp")
    w.check(os.path.isfile(dump) and open(dump, "rb").read(4) == b"MDMP", "no minidump in " + dump)
    page = os.path.join(diag, "etc", "rats.html")
    text = open(page, encoding="latin-1").read() if os.path.isfile(page) else ""
    w.check("Pleeease send this file to Zavik:\n" in text and
            "\\Downloads\\etc\\rats.dmp</b></h1>" in text, "page: " + text)
    w.check(in_order(tr, ["die c", "die d"]), "page not handed to the shell")
    shutil.rmtree(folder, ignore_errors=True)
    shutil.rmtree(diag, ignore_errors=True)


def install(w, d=None, assocs=True, flush=True):
    d = d or PF
    steps = ["start", w.installer, "dialog", "set-edit", d] + ([] if assocs else ["uncheck"])
    return w.drive(*steps, "click", "1016", "box", "Install is complete", "You're",
                   "product", "Tunewrangler", "exit", "0", flush=flush)[1]


def uninstall(w, d=None, *answers):
    """UNPLANT.exe started as the Start Menu link starts it: Yes, then the end box."""
    d = d or PF
    w.drive("start", d + "\\UNPLANT.exe", "answer", "Remove Tunewrangler",
            "Remove Tunewrangler and its tools from %s?" % d, "6", *answers, "exit", "0")


def scheduled(w, path):
    """How many of the deletions the next start of the system makes name
    path (the pending renames: each a name, then an empty target)."""
    kind, ops = w.prefix.machine().get(SESSION_MANAGER, {}).get("pendingfilerenameoperations",
                                                                (REG_MULTI_SZ, ()))
    if kind != REG_MULTI_SZ or len(ops) % 2:
        raise Failed("pending renames not read as names and targets: %r" % (ops,))
    pairs = zip(ops[0::2], ops[1::2])
    return sum(1 for name, target in pairs if not target and name.lower() == "\\??\\" + path.lower())


def gone_soon(w, path, seconds=90):
    """The copy in the temp folder deletes UNPLANT.exe once the original ends."""
    for _ in range(seconds * 2):
        if not os.path.exists(path):
            return True
        time.sleep(0.5)
    return False


def uninstall_restores(w):
    """Install, then uninstall: the registry, Start Menu and Program Files as
    they were, over prior values of other programs, without associations
    (HKCR untouched throughout), and with a value another program changed
    after the install (left as that program set it)."""
    seed = ["regput", "HKCR", ".mid", "", "othermidi", "regput", "HKCR",
            "wavfile\\DefaultIcon", "", "C:\\other\\wave.ico,1",
            "regput", "HKCR", "txtfile\\shell\\print\\command", "", "notepad /p %1",
            "regput", "HKCR", "txtfile\\shell", "", "print"]
    changed = "software\\classes\\.mid"
    for name, seeded, assocs, meanwhile in [("plain", False, True, None), ("seeded", True, True, None),
                                            ("no associations", True, False, None),
                                            ("changed after", False, True, "tunewrangler.other")]:
        w.clean()
        if seeded:
            w.drive(*seed)
        before = w.snapshot()
        install(w, PF, assocs)
        w.uninstall_entry(PF)
        if not assocs:
            w.check({k: v for k, v in w.snapshot()[0].items() if k.startswith("software\\classes")} ==
                    {k: v for k, v in before[0].items() if k.startswith("software\\classes")},
                    "%s: HKCR changed by an install without associations" % name)
        if meanwhile:
            w.drive("regput", "HKCR", ".mid", "", meanwhile)
        uninstall(w, PF, "box", "Remove Tunewrangler", "Tunewrangler has been removed.")
        w.check(gone_soon(w, w.prefix.c(PF)), "%s: install folder still there" % name)
        w.prefix.flush()
        after = w.snapshot()
        if meanwhile:
            w.check(after[0].get(changed, {}).get("") == (REG_SZ, meanwhile),
                    "%s: .mid is %r" % (name, after[0].get(changed)))
            after[0].pop(changed, None)
            before[0].pop(changed, None)
        for k in sorted(set(before[0]) | set(after[0])):
            w.check(before[0].get(k) == after[0].get(k),
                    "%s %s: %r before, %r after" % (name, k, before[0].get(k), after[0].get(k)))
        w.check(before[1:] == after[1:], "%s files: %r before, %r after" % (name, before[1:], after[1:]))


def held_while_uninstalling(w):
    """A member held open while uninstalling: after the wait for a short hold
    it asks; Retry while it is held asks again, Cancel leaves everything
    installed; released after Retry, within the wait, it removes it all."""
    w.clean()  # whatever a scenario before it left
    install(w)
    installed = w.snapshot()
    held = PF + "\\Sondly.exe"
    in_use = held + " is in use."
    w.drive("hold", held, "start", PF + "\\UNPLANT.exe",
            "answer", "Remove Tunewrangler", "Remove Tunewrangler and its tools from", "6",
            "answer", "Remove Tunewrangler", in_use, "4", "answer", "Remove Tunewrangler", in_use, "2",
            "box", "Remove Tunewrangler", "Nothing was removed: " + in_use, "exit", "1")
    w.check(w.snapshot() == installed, "a cancelled uninstall changed the machine")
    w.files_match(PF)
    w.drive("hold", held, "start", PF + "\\UNPLANT.exe",
            "answer", "Remove Tunewrangler", "Remove Tunewrangler and its tools from", "6",
            "answer", "Remove Tunewrangler", in_use, "4", "release",
            "box", "Remove Tunewrangler", "Tunewrangler has been removed.", "exit", "0")
    w.check(gone_soon(w, w.prefix.c(PF)), "install folder still there")
    w.prefix.flush()
    w.check(w.prefix.key("m", UNINSTALL) is None, "uninstall entry still there")


def quiet_uninstall_as_stored(w):
    """QuietUninstallString run exactly as the registry holds it, as package
    managers do: exit 0, no box, and everything goes, the folder too."""
    w.clean()
    before = w.snapshot()
    install(w)
    line = w.prefix.key("m", UNINSTALL)["quietuninstallstring"][1]
    out, tr = w.drive("run", line, "exit", "0")
    w.check(not any(l.strip() == "{ Hey" for l in tr), "a box: %r" % [l for l in tr if "Hey" in l])
    w.check(gone_soon(w, w.prefix.c(PF)), "install folder still there")
    w.prefix.flush()
    w.check(w.snapshot() == before, "the machine differs from before the install")


def reinstall_then_uninstall(w):
    """A second install runs the real uninstaller quietly first: one entry,
    every member, registrations once. The uninstall then keeps a user's file
    and its folder, and leaves the registry of the first baseline."""
    w.clean()
    before = w.snapshot()
    install(w)
    install(w)
    w.files_match(PF)
    w.uninstall_entry(PF)
    w.classes(PF)
    host = w.prefix.c(PF)
    with open(os.path.join(host, "my song.mid"), "w") as f:
        f.write("mine")
    uninstall(w, PF, "box", "Remove Tunewrangler", "Tunewrangler has been removed.\r\n\r\n")
    w.check(gone_soon(w, os.path.join(host, "UNPLANT.exe")), "UNPLANT.exe still there")
    w.check(os.listdir(host) == ["my song.mid"], "left in the folder: %r" % os.listdir(host))
    w.prefix.flush()
    after = w.snapshot()
    w.check(before[0] == after[0], "registry differs from the first baseline")
    w.check(not after[2], "Start Menu folder still there")


def look_then_close(w):
    """Opening the installer over an installation and closing it changes
    nothing: no uninstaller runs before Install."""
    w.clean()
    install(w)
    before = w.snapshot()
    w.drive("start", w.installer, "dialog", "sleep", "2000", "edit-is", PF, "close", "exit", "0")
    w.files_match(PF)
    w.check(w.snapshot() == before, "opening and closing changed the machine")
    w.check(sorted(os.listdir(w.prefix.c(START))) ==
            sorted(["_Tunewrangler_Homepage.lnk"] + [p + ".lnk" for p in PROGRAMS]), "Start Menu links")


class Drive:
    """A tmpfs behind a Wine drive letter (needs root); gone again on exit."""

    def __init__(self, w, letter, options):
        self.link = os.path.join(w.prefix.path, "dosdevices", letter.lower() + ":")
        self.mount = os.path.join(w.build, "e2e", "drive-" + letter.lower())
        self.options = options

    def __enter__(self):
        os.makedirs(self.mount, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", self.options, "tmpfs", self.mount], check=True)
        if os.path.lexists(self.link):
            os.remove(self.link)
        os.symlink(self.mount, self.link)
        return self

    def __exit__(self, *exc):
        os.remove(self.link)
        subprocess.run(["umount", self.mount], check=False)
        os.rmdir(self.mount)


def unfit_drives(w):
    """A drive without room and a read-only one: a box each, the dialog
    alive, nothing on either drive, no record, no error page; then another
    folder installs from the same dialog."""
    w.clean()
    roomy = "C:\\Roomy\\Tunewrangler"
    w.drive("rm", "C:\\Roomy")
    # Owned by root and not writable by others (a tmpfs is world-writable by
    # default, which the installer would ask about first).
    with Drive(w, "S", "size=64k,mode=755") as small, Drive(w, "R", "ro,size=1m,mode=755") as ro:
        out, tr = w.drive("start", w.installer, "dialog",
                          "set-edit", "S:\\Tunewrangler", "click", "1016",
                          "box", "Hey...", "Not enough room on S:\\\r\nTunewrangler needs ",
                          "no-key", UNINSTALL, "edit-is", "S:\\Tunewrangler",
                          "set-edit", "R:\\Tunewrangler", "click", "1016",
                          "box", "Hey...", "Couldn't write R:\\Tunewrangler\r\n",
                          "no-key", UNINSTALL, "no-key", PRODUCT,
                          "set-edit", roomy, "click", "1016", "box", "Install is complete", "You're",
                          "product", "Tunewrangler", "exit", "0")
        w.check(os.listdir(small.mount) == [] and os.listdir(ro.mount) == [],
                "left on the drives: %r %r" % (os.listdir(small.mount), os.listdir(ro.mount)))
    w.check(not any("{ Die" in l for l in tr), "an error page")
    w.check(not os.path.exists(w.prefix.c("c:\\rats.html")), "an error page on c:")
    w.files_match(roomy)
    w.uninstall_entry(roomy)
    w.drive("rm", "C:\\Roomy")


def move_then_uninstall(w):
    """Installing into another folder takes the first installation away with
    its folder: one entry, the second folder complete; its uninstall leaves
    the first baseline."""
    w.clean()
    moved = "C:\\Moved\\Tunewrangler"
    w.drive("rm", "C:\\Moved")
    before = w.snapshot()
    install(w)
    w.drive("regunset", "HKLM", SESSION_MANAGER, "PendingFileRenameOperations")  # the first's, placed
    install(w, moved)
    w.check(not os.path.exists(w.prefix.c(PF)), "the first folder is still there")
    w.check(scheduled(w, PF) == 1, "the first folder is not to go at the restart, whatever a kill "
            "between its uninstaller and itself leaves")
    w.files_match(moved)
    w.uninstall_entry(moved)
    w.classes(moved)
    uninstall(w, moved, "box", "Remove Tunewrangler", "Tunewrangler has been removed.")
    w.check(gone_soon(w, w.prefix.c(moved)), "the second folder is still there")
    w.check(gone_soon(w, w.prefix.c("C:\\Moved")), "the folder made on the way is still there")
    w.prefix.flush()
    w.check(w.snapshot() == before, "the machine differs from the first baseline")
    w.drive("rm", "C:\\Moved")


# Machines that are not kind: read-only files, a Start Menu that will not
# take our folder, an earlier uninstaller that does not run.

def read_only(w, windows_path):
    """As attrib +r leaves a file (Wine keeps the attribute as the mode bits)."""
    os.chmod(w.prefix.c(windows_path), 0o444)


def boxes(tr):
    """The installer's boxes (Hey) in a trace."""
    return [l for l in tr if l.split(" ", 1)[-1].strip() == "{ Hey"]


def read_only_members(w):
    """A member made read-only (a copy from a CD, a cautious user) neither
    stops an upgrade nor the quiet uninstall: no box but the completion box,
    every member byte for byte, then nothing left, and no wait for a hold."""
    w.clean()
    before = machine(w)
    install(w)
    for name in ("Sondly.exe", "Tunewrangler.exe", "UNPLANT.exe"):
        read_only(w, PF + "\\" + name)
    tr = install(w)
    complete(w)
    w.check(len(boxes(tr)) == 1, "boxes besides the completion box: %d" % len(boxes(tr)))
    w.check(not any("Couldn't remove" in l or "is in use" in l for l in tr),
            "the earlier uninstaller asked: %r" % [l for l in tr if "remove" in l])
    w.check(not waits(tr, "Sondly.exe"), "a read-only member was waited for as if held")
    read_only(w, PF + "\\Fendrick.exe")
    line = w.prefix.key("m", UNINSTALL)["quietuninstallstring"][1]
    out, tr = w.drive("run", line, "exit", "0")
    w.check(not any("Couldn't remove" in l for l in tr), "the quiet uninstall asked")
    w.check(gone_soon(w, w.prefix.c(PF)), "install folder still there")
    w.prefix.flush()
    w.check(machine(w) == before, "the machine differs from before the install")


def quiet_uninstall_while_installing(w):
    """The quiet uninstall while the installer's dialog is open: a non-zero
    exit code (2), no box, no dialog brought forward, nothing removed."""
    w.clean()  # whatever a scenario before it left
    install(w)
    line = w.prefix.key("m", UNINSTALL)["quietuninstallstring"][1]
    before = machine(w)
    out, tr = w.drive("start", w.installer, "dialog", "second-run", line, "second-exit", "2", "15000",
                      "dialogs", "1", "close", "exit", "0")
    w.check(not boxes(tr), "a box: %r" % boxes(tr))
    w.check(in_order(tr, ["another installer or uninstaller runs"]), "not refused as busy")
    w.check(machine(w) == before, "the refused uninstall changed the installation")


def start_menu_refused(w):
    """A file where the Start Menu folder goes, or a folder where a link
    goes: a box says so, and the install goes on: members, entry and
    associations in place, no error page; the uninstall leaves the user's
    file and folder."""
    for blocker, said in ((START, "Couldn't make " + START + "\r\n"),
                          (START + "\\Fendrick.lnk", "Couldn't save " + START + "\\Fendrick.lnk\r\n")):
        w.clean()
        if blocker == START:
            open(w.prefix.c(START), "w").write("a user's file")
        else:
            os.makedirs(w.prefix.c(blocker))
        out, tr = w.drive("start", w.installer, "dialog", "click", "1016", "box", "Hey...", said,
                          "box", "Install is complete", "You're", "product", "Tunewrangler", "exit", "0")
        w.files_match(PF)
        w.uninstall_entry(PF)
        w.classes(PF)
        w.check(not os.path.exists(w.prefix.c("C:\\rats.html")), "an error page")
        uninstall(w, PF, "box", "Remove Tunewrangler", "Tunewrangler has been removed.")
        w.check(gone_soon(w, w.prefix.c(PF)), "install folder still there")
        w.check(os.path.exists(w.prefix.c(blocker)), "the user's %s was removed" % blocker)
        w.drive("rm", START)


def damaged_earlier_uninstaller(w):
    """An earlier uninstaller that does not run (damaged): a box, no error
    page, no staging left, nothing of the earlier installation lost."""
    w.clean()
    install(w)
    damaged = b"MZ" + b"\0" * 62 + b"damaged on the disk, after its digest was recorded"
    with open(w.prefix.c(PF + "\\UNPLANT.exe"), "wb") as f:
        f.write(damaged)
    # Its digest as recorded: the bytes are the installed ones, and it is run.
    w.drive("regbin", UNINSTALL, "UninstallerDigest", hashlib.sha256(damaged).hexdigest())
    before = machine(w)
    out, tr = w.drive("start", w.installer, "dialog", "click", "1016", "box", "Hey...",
                      "The uninstaller of the installed Tunewrangler ", "close", "exit", "0")
    w.check("Nothing was installed." in out and "was changed" not in out, "the box: " + out)
    w.check(machine(w) == before, "the earlier installation changed")
    w.check(not os.path.exists(w.prefix.c(PF + "\\~install.tmp")), "staging left")
    w.check(not os.path.exists(w.prefix.c("C:\\rats.html")) and
            not glob.glob(os.path.join(roaming(w), "*", "etc", "rats.html")), "an error page")
    w.drive("rm", PF)


def earlier_box_above_dialog(w):
    """While the earlier uninstaller asks about a file in use, its box is
    above the topmost dialog, and the dialog answers meanwhile."""
    w.clean()
    install(w)
    w.drive("hold", PF + "\\Fendrick.exe", "start", w.installer, "dialog", "click", "1016",
            "topmost", "Remove Tunewrangler", "answers", "2000",
            "release", "any-answer", "Remove Tunewrangler", PF + "\\Fendrick.exe is in use", "4",
            "box", "Install is complete", "You're", "product", "Tunewrangler", "exit", "0")
    complete(w)


# Nothing of ours starts, with administrator rights, what a standard user can change

def replaced_uninstaller(w):
    """The installed UNPLANT.exe replaced by another program (as any user could
    in a folder open to them): the next Install never starts it; a box says
    it was changed; nothing is written and the staging is gone."""
    w.clean()
    install(w)
    stand_in_uninstaller(w, w.prefix.c(PF))  # its digest is not the recorded one
    before = machine(w)
    # Earlier uninstalls' copies wait there for the next start of the system.
    copies = lambda: set(glob.glob(os.path.join(w.prefix.path, "drive_c", "windows", "temp", "UNPLANT-*")))
    earlier = copies()
    out, tr = w.drive("start", w.installer, "dialog", "click", "1016", "box", "Hey...",
                      "The uninstaller of the installed Tunewrangler was changed", "close", "exit", "0")
    w.check(not stand_in_log(w), "the replaced uninstaller was started: " + stand_in_log(w))
    w.check(machine(w) == before, "the installation changed")
    w.check(copies() <= earlier, "the checked copy is left behind: %r" % sorted(copies() - earlier))
    w.drive("rm", PF)


# Windows in Japanese, Chinese and Korean: ANSI paths in a double-byte code
# page, where a character's second byte may be that of "\\", "|" or a letter.

DOUBLE_BYTE = {932: "ja_JP.UTF-8", 936: "zh_CN.UTF-8", 949: "ko_KR.UTF-8", 950: "zh_TW.UTF-8"}


# What users do while an install waits, and the second try after a Cancel

def no_digest_before(w):
    v = w.prefix.key("m", UNINSTALL) or {}
    w.check("uninstallerdigestbefore" not in v, "the earlier uninstaller's digest is still kept")
    unplant = w.prefix.c(PF + "\\UNPLANT.exe")
    got = hashlib.sha256(open(unplant, "rb").read()).digest() if os.path.isfile(unplant) else None
    w.check(v.get("uninstallerdigest") == (REG_BINARY, got), "the entry's digest is not its uninstaller's")


def product_running(w):
    """The installed product itself left running (its own image holds it):
    the earlier uninstaller says which program to close before any file goes,
    Cancel leaves the older installation exactly as it was; the quiet
    uninstall shows no box, ends with exit code 3 and removes nothing; once
    the product has ended, Install completes."""
    exe = PF + "\\Tunewrangler.exe"
    tr = cancelled_upgrade(w, ["launch", exe], exe + " is running.\r\nClose Tunewrangler, then press Retry.",
                           "Nothing was removed: %s is in use.\r\nClose Tunewrangler and its tools, "
                           "then press Install again." % exe, "no-box", "1000", "close", "exit", "0",
                           "run", '"%s\\UNPLANT.exe" /S' % PF, "exit", "3",
                           "product", "Tunewrangler")
    w.check(any("unattended: no box; nothing removed" in l for l in tr), "the quiet run did not say why")
    install(w)
    complete(w)
    no_digest_before(w)


def while_it_waits(w, *meanwhile):
    """An upgrade whose earlier uninstaller waits on its box about a held
    member while meanwhile is done to the dialog; then the member is let go,
    Retry, and the install must end whole. The trace."""
    install_older(w)
    held = PF + "\\Portmaven.exe"
    in_use = held + " is in use."
    out, tr = w.drive("hold", held, "start", w.installer, "dialog", "click", "1016",
                      "any-wait-box", "Remove Tunewrangler", in_use, *meanwhile, "sleep", "1000",
                      "release", "any-answer", "Remove Tunewrangler", in_use, "4",
                      "box", "Install is complete", "You're", "product", "Tunewrangler", "exit", "0")
    complete(w)
    no_digest_before(w)
    w.check(sum("{ SETUP::Inst" in l for l in tr) == 1, "Install ran %d times" %
            sum("{ SETUP::Inst" in l for l in tr))
    w.check(sum("earlier uninstaller ended" in l for l in tr) == 1, "the earlier uninstaller ran again")
    return tr


def second_install_while_waiting(w):
    """A second click on Install, and one on Browse, posted while the
    earlier uninstaller waits: ignored; one install, whole."""
    tr = while_it_waits(w, "click", "1016", "click", "1026", "click", "1016")
    w.check(sum("busy: ignored" in l for l in tr) == 3, "no second click reached the dialog")


def close_while_waiting(w):
    """The dialog closed (WM_CLOSE, then the close box) while the earlier
    uninstaller waits: the install ends whole, associations included, and
    the dialog closes then."""
    tr = while_it_waits(w, "wm-close", "close")
    w.check(any("close waits" in l for l in tr), "the close never reached the dialog")


def close_then_cancel(w):
    """Closed while the earlier uninstaller waits, then Cancel at its box:
    nothing is installed, the older installation stays exactly as it was, and
    the dialog closes by itself once the attempt has ended: the close was
    kept, not lost."""
    install_older(w)
    before = machine(w)
    held = PF + "\\Portmaven.exe"
    in_use = held + " is in use."
    out, tr = w.drive("hold", held, "start", w.installer, "dialog", "click", "1016",
                      "any-wait-box", "Remove Tunewrangler", in_use, "wm-close",
                      "any-answer", "Remove Tunewrangler", in_use, "2",
                      "any-box", "Remove Tunewrangler", "Nothing was removed", "exit", "0", "release")
    w.check(machine(w) == before, "a cancelled upgrade changed the older installation")
    w.check(not any("{ Die" in l for l in tr), "an error page")


def cancel_then_install_again(w, undigested=False):
    """An older build with another uninstaller: its file held open for
    reading (a viewer) when the new one is put in place: Cancel, "only
    partly installed"; let go, Install again completes, and the entry's
    digest is that of the file in place. The second try does not run that
    uninstaller again: it has taken its installation already (an earlier
    release's, whose entry has no digest, could not even be run from a copy).
    undigested: the older entry without its digest."""
    install_older(w)
    unplant = PF + "\\UNPLANT.exe"
    if undigested:
        w.drive("regunset", "HKLM", UNINSTALL, "UninstallerDigest")
    out, tr = w.drive("hold-read", unplant, "start", w.installer, "dialog", "click", "1016",
                      "answer", "Tunewrangler", "Couldn't write " + unplant, "2",
                      "box", "Hey...", "Tunewrangler is only partly installed.", "release",
                      "click", "1016", "box", "Install is complete", "You're",
                      "product", "Tunewrangler", "exit", "0")
    w.check(not any("was changed since it was installed" in l for l in tr), "the second Install was refused")
    ran = [l for l in tr if "earlier uninstaller ended" in l]
    # The second try finds the earlier uninstaller by the digest kept beside
    # the entry: it has run, and is not run again.
    w.check(len(ran) == 2 and "(ran before)" not in ran[0] and "(ran before)" in ran[1],
            "the earlier uninstaller: %r" % ran)
    complete(w)
    no_digest_before(w)


def cancel_then_install_again_undigested(w):
    cancel_then_install_again(w, undigested=True)


def quiet_uninstall_held_long(w):
    """The quiet uninstall meets a member held past its wait: no box, exit
    code 3, nothing removed."""
    w.clean()
    install(w)
    before = machine(w)
    line = w.prefix.key("m", UNINSTALL)["quietuninstallstring"][1]
    out, tr = w.drive("hold", PF + "\\Sondly.exe", "run", line, "exit", "3", "release")
    w.check(machine(w) == before, "the quiet uninstall removed something")
    w.check(any("unattended: no box; nothing removed" in l for l in tr), "the reason is not traced")


def folder_open_to_users(w):
    """An existing Install Dir that every user may change: a Yes/No box that
    says so; No writes nothing and the dialog stays; Yes installs."""
    w.clean()
    shared, d = "C:\\Shared", "C:\\Shared\\Tunewrangler"
    os.makedirs(w.prefix.c(d), exist_ok=True)
    try:
        w.drive("open-to-users", shared)
        before = w.snapshot(), sorted(os.listdir(w.prefix.c(shared))), os.listdir(w.prefix.c(d))
        ask = "Users who are not administrators can change "
        w.drive("start", w.installer, "dialog", "set-edit", d, "click", "1016",
                "answer", "Tunewrangler", ask, "7", "no-box", "1000", "close", "exit", "0")
        w.check((w.snapshot(), sorted(os.listdir(w.prefix.c(shared))), os.listdir(w.prefix.c(d))) == before,
                "No wrote something")
        w.drive("start", w.installer, "dialog", "set-edit", d, "click", "1016", "answer", "Tunewrangler", ask,
                "6", "box", "Install is complete", "You're", "product", "Tunewrangler", "exit", "0")
        w.files_match(d)
        w.uninstall_entry(d)
        # Moved away, the folder is left to no deletion at the restart:
        # users could have pointed its name elsewhere by then.
        install(w)
        w.check(not os.path.exists(w.prefix.c(d)), "the earlier folder is still there")
        w.check(scheduled(w, d) == 0, "the restart is to delete a folder that users may change")
    finally:
        w.clean()
        shutil.rmtree(w.prefix.c(shared), ignore_errors=True)


def undigested_open_uninstaller(w):
    """An entry without a digest (an earlier release's) whose uninstaller's
    folder every user may change: that uninstaller is not run, a box says
    why, and nothing is written."""
    w.clean()
    install(w)
    w.drive("regunset", "HKLM", UNINSTALL, "UninstallerDigest", "open-to-users", PF)
    before = machine(w)
    other = "C:\\Elsewhere\\Tunewrangler"
    w.drive("start", w.installer, "dialog", "set-edit", other, "click", "1016",
            "box", "Hey...", "The uninstaller of the installed Tunewrangler was not run:",
            "no-box", "1000", "close", "exit", "0")
    w.check(machine(w) == before, "the refused upgrade changed the installation")
    w.check(not os.path.exists(w.prefix.c("C:\\Elsewhere")), "the refused upgrade made its folder")
    w.clean()


def with_second(codepage, byte):
    """A CJK character whose code-page form has byte as its second byte, or
    None (code page 949 has no second byte "\\" or "|")."""
    for o in list(range(0x4E00, 0x9FA6)) + list(range(0xAC00, 0xD7A4)):
        try:
            b = chr(o).encode("cp%d" % codepage)
        except UnicodeEncodeError:
            continue
        if len(b) == 2 and b[1] == byte:
            return chr(o)
    return None


def double_byte_folders(codepage):
    """Folder names for codepage: a second byte "\\" inside the first and
    as the last byte of the third, "|" in the second (letters where the page
    has neither), and a last folder again that differs from the third only in
    a second byte "A" against "a"."""
    if codepage == 932:  # 表 0x95 0x5C, ポ 0x83 0x7C, 能 0x94 0x5C; ア 0x83 0x41, ヂ 0x83 0x61
        return ["発表会", "ポップ", "ア機能", "ヂ機能"]
    slash = with_second(codepage, 0x5C) or with_second(codepage, 0x5A)
    bar = with_second(codepage, 0x7C) or with_second(codepage, 0x7A)
    lead = lambda c: c.encode("cp%d" % codepage)[0]
    upper = with_second(codepage, 0x41)
    lower = next(chr(o) for o in range(0x4E00, 0xD7A4)
                 if len(chr(o).encode("cp%d" % codepage, "ignore")) == 2
                 and chr(o).encode("cp%d" % codepage) == bytes([lead(upper), 0x61]))
    if codepage == 949:  # Korean: music, program
        return ["음악", "프로그램", "w" + upper + slash, "w" + lower + slash]
    return ["x" + slash + "y", bar + "z", "w" + upper + slash, "w" + lower + slash]


def drive_listing(w):
    """Every folder and file of drive C: but Windows' own and the users'."""
    top = w.prefix.c("C:\\")
    found = set()
    for root, dirs, files in os.walk(top):
        if root == top:
            dirs[:] = [d for d in dirs if d.lower() not in ("windows", "users")]
        for n in dirs + files:
            found.add(os.path.relpath(os.path.join(root, n), top))
    return found


def in_double_byte_code_page(codepage):
    """Under codepage: an install into folders whose names hold second bytes
    equal to "\\" and "|" puts every member there and nothing new elsewhere
    but the Start Menu folder and the folders on the way, with the entry,
    the shell's command lines and the links naming that folder; a move to a
    folder that differs only in a second byte "A" against "a"; the stored
    quiet uninstall then leaves the drive and the registry as they were,
    the made folders included."""
    def scenario(w):
        w.in_code_page(codepage, DOUBLE_BYTE[codepage])
        names = double_byte_folders(codepage)
        enc = [n.encode("cp%d" % codepage) for n in names]
        if codepage != 949:
            assert b"\\" in enc[0][1:-1] and b"|" in enc[1] and enc[2].endswith(b"\\"), enc
        assert len(enc[2]) == len(enc[3]) and sum(a != b for a, b in zip(enc[2], enc[3])) == 1
        top = "C:\\" + names[0]
        first, second = [top + "\\" + names[1] + "\\" + n for n in names[2:]]
        w.clean()
        w.drive("rm", top)
        before, files_before = w.snapshot(), drive_listing(w)

        out, tr = w.drive("start", w.installer, "dialog", "set-edit", first, "click", "1016",
                          "box", "Install is complete", "You're", "product", "Tunewrangler",
                          "exit", "0")
        w.files_match(first)
        w.uninstall_entry(first)
        w.classes(first)
        w.shortcuts(first)
        w.check('"%s\\Tunewrangler.exe"' % first in out, "product command line: " + out)
        start = os.path.relpath(w.prefix.c(START), w.prefix.c("C:\\"))
        mine = os.path.relpath(w.prefix.c(top), w.prefix.c("C:\\"))
        new = drive_listing(w) - files_before
        stray = sorted(n for n in new if not n.startswith((mine + os.sep, start)) and n != mine)
        w.check(not stray, "written outside the install folder: %r" % stray)
        w.check(in_order(tr, ["made on the way: " + w.ansi(top + "\\" + names[1]),
                              "made on the way: " + w.ansi(top)]),
                "the folders on the way were not recorded")

        # The earlier folder is proposed; the second differs in one byte.
        w.drive("start", w.installer, "dialog", "edit-is", first, "set-edit", second,
                "click", "1016", "box", "Install is complete", "You're",
                "product", "Tunewrangler", "exit", "0")
        w.check(not os.path.exists(w.prefix.c(first)), "the earlier folder is still there")
        w.files_match(second)
        w.uninstall_entry(second)
        w.shortcuts(second)

        line = w.prefix.key("m", UNINSTALL)["quietuninstallstring"][1]
        w.drive("run", line, "exit", "0")
        w.check(gone_soon(w, w.prefix.c(top)), "the folders made on the way are still there")
        w.prefix.flush()
        w.check(w.snapshot() == before, "the registry or Program Files differ from before")
        w.check(drive_listing(w) == files_before,
                "drive C: differs: %r" % sorted(drive_listing(w) ^ files_before))
    scenario.__name__ = "double_byte_%d" % codepage
    return scenario


def not_in_code_page(w):
    """On a Western code page, a folder typed in letters it lacks (or has
    only a look-alike of) gets a box that says so; nothing is written."""
    w.clean()
    before = w.snapshot()
    why = "Install Dir holds characters that this Windows' language setting for non-Unicode"
    steps = ["start", w.installer, "dialog"]
    for d in ["C:\\音楽\\Tunewrangler", "C:\\\u015ctudio\\Tunewrangler"]:
        steps += ["set-edit-w", d, "click", "1016", "box", "Hey...", why]
    w.drive(*steps, "close", "exit", "0")
    w.check(w.snapshot() == before, "a refusal wrote something")
    for d in ["C:\\Studio", "C:\\Stud"]:
        w.check(not os.path.exists(w.prefix.c(d)), d + " was made")


def older_build(w, version, renamed=None, source=None, name="older"):
    """A copy of the installer whose archive's version.txt says version (eight
    digits, as long as the built one's), with the archive's sum made again;
    renamed (old, new: as long) gives a member another name, so that the
    newer build has a member the older one lacks. source: a copy of another
    installer than the built one (a host path); name: the folder of e2e/ the
    copy goes to."""
    exe = os.path.join(w.build, "e2e", name, "TunewranglerSetup.exe")
    os.makedirs(os.path.dirname(exe), exist_ok=True)
    data = bytearray(open(source or os.path.join(w.build, "TunewranglerSetup.exe"), "rb").read())
    pe = pefile.PE(data=bytes(data))
    res = {r.id: lang.data.struct for t in pe.DIRECTORY_ENTRY_RESOURCE.entries
           if str(t.name) == "GLOM" for r in t.directory.entries for lang in r.directory.entries}
    at = {i: pe.get_offset_from_rva(res[i].OffsetToData) for i in (173, 174)}
    glom = os.path.join(os.path.dirname(exe), "payload.glom")
    archive = bytearray(data[at[173]:at[173] + res[173].Size])
    tool = os.path.join(w.build, "host", "glom")
    open(glom, "wb").write(archive)
    listing = subprocess.run([tool, "list", glom], capture_output=True, text=True, check=True).stdout
    offset = [int(l.split()[2]) for l in listing.splitlines() if l.split()[0] == "version.txt"][0]
    archive[offset:offset + 8] = version.encode()
    # Another release's uninstaller has other bytes (here its time stamp),
    # so that the newer build's digest of it differs from the older one's.
    at_unplant = [int(l.split()[2]) for l in listing.splitlines() if l.split()[0] == "UNPLANT.exe"][0]
    stamp = at_unplant + struct.unpack_from("<I", archive, at_unplant + 0x3C)[0] + 8
    archive[stamp:stamp + 4] = struct.pack("<I", int(version))
    if renamed:
        n, width = struct.unpack_from("<II", archive, 0)
        names = 8 + 4 * n
        slots = [names + i * (width + 1) for i in range(n)]
        at_name = [a for a in slots if archive[a:a + width + 1].rstrip(b"\0") == renamed[0].encode()][0]
        archive[at_name:at_name + len(renamed[1])] = renamed[1].encode()
    open(glom, "wb").write(archive)
    subprocess.run([tool, "sum", glom], check=True)
    data[at[173]:at[173] + len(archive)] = archive
    data[at[174]:at[174] + 4] = open(glom[:-5] + ".sum", "rb").read()
    open(exe, "wb").write(data)
    return w.win(exe)


def downgrade(w):
    """An older build over a newer installation asks first: No leaves
    everything, Yes installs the older; the newer build then asks nothing."""
    w.clean()  # whatever a scenario before it left
    install(w)
    older = older_build(w, "20250101")
    before = w.snapshot()
    question = "Tunewrangler 20261208 is installed.\r\nReplace it with the older 20250101?"
    w.drive("start", older, "dialog", "click", "1016", "answer", "Tunewrangler", question, "7",
            "edit-is", PF, "close", "exit", "0")
    w.check(w.snapshot() == before, "No changed the machine")
    w.files_match(PF)
    w.drive("start", older, "dialog", "click", "1016", "answer", "Tunewrangler", question, "6",
            "box", "Install is complete", "You're", "product", "Tunewrangler", "exit", "0")
    v = w.prefix.key("m", UNINSTALL) or {}
    w.check(v.get("displayversion") == (REG_SZ, "20250101"), "version %r" % (v.get("displayversion"),))
    w.check(open(w.prefix.c(PF + "\\version.txt")).read() == "20250101\n", "older version.txt")
    # The same or an older installed version: no question.
    install(w)
    w.uninstall_entry(PF)


def high_dpi(w):
    """At 144 DPI the dialog grows with its font (the program says it is DPI
    aware) and no control is cut; at 96 it keeps its size."""
    def layout():
        out, _ = w.drive("start", w.installer, "dialog", "layout", "close", "exit", "0")
        rows = [l.split()[1:] for l in out.splitlines() if l.startswith("layout ")]
        dialog = [r for r in rows if r[0] == "dialog"][0]
        return int(dialog[4]), int(dialog[5]), len(rows) - 1

    w.clean()
    desktop, fonts = "Control Panel\\Desktop", "System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts"
    sizes = {}
    try:
        for dpi in (96, 144):
            w.drive("regdword", "HKCU", desktop, "LogPixels", str(dpi),
                    "regdword", "HKLM", fonts, "LogPixels", str(dpi))
            sizes[dpi] = layout()
    finally:
        w.drive("regdword", "HKCU", desktop, "LogPixels", "96", "regdword", "HKLM", fonts, "LogPixels", "96")
    (w96, h96, n96), (w144, h144, n144) = sizes[96], sizes[144]
    w.check(n96 == n144 == 5, "controls: %d and %d" % (n96, n144))
    w.check(1.3 <= w144 / w96 <= 1.7 and 1.3 <= h144 / h96 <= 1.7,
            "client %dx%d at 96 DPI, %dx%d at 144" % (w96, h96, w144, h144))


def one_at_a_time(w):
    """The installer started again while its dialog is open: no second
    dialog, the second start ends with 0 within seconds, the first installs;
    started while the uninstaller asks its question: no dialog, a box says
    why, and the uninstaller then goes on."""
    w.clean()
    busy = "Tunewrangler is being installed or removed"
    w.drive("start", w.installer, "dialog", "second", w.installer, "second-exit", "0", "15000",
            "dialogs", "1", "click", "1016", "box", "Install is complete", "You're",
            "product", "Tunewrangler", "exit", "0")
    complete(w)
    w.drive("start", PF + "\\UNPLANT.exe", "wait-box", "Remove Tunewrangler",
            "Remove Tunewrangler and its tools from", "second", w.installer,
            "second-box", "Hey...", busy, "second-exit", "0", "15000", "dialogs", "0",
            "answer", "Remove Tunewrangler", "Remove Tunewrangler and its tools from", "6",
            "box", "Remove Tunewrangler", "Tunewrangler has been removed.", "exit", "0")
    w.check(gone_soon(w, w.prefix.c(PF)), "the uninstaller did not go on")


# Upgrades and crashes

OLDER = ("Lorrow.exe", "Lorrow.old")  # the older build lacks Lorrow.exe


def tree(w, d):
    """Every file under the Windows folder d, with its bytes."""
    host, out = w.prefix.c(d), {}
    for root, _, files in os.walk(host):
        for f in files:
            path = os.path.join(root, f)
            out[os.path.relpath(path, host)] = open(path, "rb").read()
    return out


def machine(w):
    """What a user could notice: the registry both programs touch, Program
    Files and the Start Menu (snapshot), every file of the install folder and
    the links' names."""
    start = w.prefix.c(START)
    links = sorted(os.listdir(start)) if os.path.isdir(start) else None
    return w.snapshot(), tree(w, PF), links


def install_older(w):
    w.clean()
    older = older_build(w, "20250101", OLDER)
    w.drive("start", older, "dialog", "click", "1016", "box", "Install is complete", "You're",
            "product", "Tunewrangler", "exit", "0")
    w.check(os.path.isfile(w.prefix.c(PF + "\\Lorrow.old")), "the older build is not installed")


def complete(w):
    """The newer build installed exactly as a clean install leaves it, and
    nothing of an earlier attempt or build beside it."""
    w.files_match(PF)
    w.uninstall_entry(PF)
    w.shortcuts(PF)
    w.classes(PF)
    names = set(tree(w, PF))
    want = set(os.listdir(w.product)) | {"UNPLANT.exe"}
    w.check(names == want, "in the install folder besides the members: %r" % sorted(names ^ want))


def cancelled_upgrade(w, first, asked, said, *after):
    """The newer build's Install over the older build, first steps before it:
    the earlier uninstaller asks (asked), Cancel there, its box says said, and
    after; the older installation is exactly as it was. The trace."""
    install_older(w)
    before = machine(w)
    out, tr = w.drive(*first, "start", w.installer, "dialog", "click", "1016",
                      "any-answer", "Remove Tunewrangler", asked, "2",
                      "any-box", "Remove Tunewrangler", said, *after)
    w.check(machine(w) == before, "a cancelled upgrade changed the older installation")
    w.check(not any("{ Die" in l for l in tr), "an error page")
    return tr


def upgrade_while_running(w):
    """The product runs and holds Portmaven.exe: the newer build's Install runs
    the earlier uninstaller, which asks; Cancel leaves the older installation
    exactly as it was, says what to do, and the dialog stays; once released,
    Install completes."""
    held = PF + "\\Portmaven.exe"
    in_use = held + " is in use."
    cancelled_upgrade(w, ["hold", held], in_use,
                      "Nothing was removed: %s\r\nClose Tunewrangler and its tools, then press "
                      "Install again." % in_use, "no-box", "1500", "edit-is", PF, "release", "close",
                      "exit", "0")
    install(w)
    complete(w)


def upgrade_blocked_member(w):
    """A folder where the newer build's extra member goes: the box names it,
    the older installation is exactly as it was; without the folder, Install
    completes. A file of that name held open is asked about when it is put in
    place (the earlier installation is gone by then), after the wait for a
    short hold: Retry asks again while it is held; released within the wait
    that follows a Retry, it completes."""
    install_older(w)
    blocker = w.prefix.c(PF + "\\Lorrow.exe")
    os.makedirs(blocker)
    before = machine(w)
    w.drive("start", w.installer, "dialog", "click", "1016",
            "box", "Hey...", "Couldn't write %s\\Lorrow.exe\r\n" % PF, "edit-is", PF, "close", "exit", "0")
    w.check(machine(w) == before, "a refused upgrade changed the older installation")
    os.rmdir(blocker)
    open(blocker, "w").write("a program of its own")
    held = "Couldn't write %s\\Lorrow.exe\r\n" % PF
    w.drive("hold", PF + "\\Lorrow.exe", "start", w.installer, "dialog", "click", "1016",
            "answer", "Tunewrangler", held, "4", "answer", "Tunewrangler", held, "4", "release",
            "box", "Install is complete", "You're", "product", "Tunewrangler", "exit", "0")
    complete(w)


# What Windows does and Wine does not: files held a moment

class Beside:
    """A helper program of the tests (e2e/holder.exe, e2e/scanner.exe) run
    beside the driver: started, and ready, before the driver is; ended (the
    scanner at its stop file) and its output read after."""

    def __init__(self, w, program, *args, ready):
        self.w, self.program, self.args, self.ready = w, program, args, ready
        self.stop = os.path.join(w.build, "e2e", "scanner.stop")

    def __enter__(self):
        if os.path.exists(self.stop):
            os.remove(self.stop)
        self.p = subprocess.Popen([*self.w.wine, os.path.join(self.w.build, "e2e", self.program + ".exe"),
                                   *self.args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True, errors="replace", env=dict(os.environ, WINEDEBUG="-all"))
        self.lines = []
        for line in self.p.stdout:
            self.lines.append(line.strip())
            if self.ready in line:
                return self
        raise Failed("%s did not get ready: %r" % (self.program, self.lines))

    def __exit__(self, *exc):
        open(self.stop, "w").close()
        try:
            out = self.p.communicate(timeout=120)[0]
        except subprocess.TimeoutExpired:
            self.p.kill()
            out = self.p.communicate()[0]
        self.lines += out.splitlines()
        self.w.prefix.flush()


def waits(tr, name):
    """The trace's waits for a short hold on the file name."""
    return [l for l in tr if "held: " in l and ("\\" + name.lower() + " ") in l.lower()]


def held_after_its_end(w):
    """The earlier uninstaller's file (the checked copy it runs from) held
    1.5 s after its process ended, as Windows holds an ended program's image:
    the upgrade waits, shows no box, and leaves the machine exactly as the
    same upgrade without the hold."""
    install_older(w)
    install(w)
    want = machine(w)
    install_older(w)
    with Beside(w, "holder", "image", "*\\UNPLANT.exe", "end", "1500", ready="holding") as h:
        tr = install(w, flush=False)
    w.check(h.p.returncode == 0 and "ended" in " ".join(h.lines), "the holder: %r" % h.lines)
    w.check(waits(tr, "UNPLANT.exe"), "no wait for the held uninstaller: %r" % h.lines)
    w.check(machine(w) == want, "the machine differs from the same upgrade without the hold")


def scanned(w):
    """A scanner that holds each new or changed file of the install folder
    for 1 s, sharing reads only, as antivirus and indexers do: a fresh
    install and an upgrade wait out its holds, show no box, and leave the
    machine exactly as the same runs without it."""
    for name, before in (("fresh install", World.clean), ("upgrade", install_older)):
        before(w)
        install(w)
        want = machine(w)
        before(w)
        with Beside(w, "scanner", PF, "1000", w.win(os.path.join(w.build, "e2e", "scanner.stop")),
                    ready="watching") as scanner:
            tr = install(w, flush=False)
        held = [l for l in tr if "held: " in l]
        w.check(scanner.lines[-1:] != ["scanner: 0 holds"], "%s: the scanner held nothing" % name)
        w.check(machine(w) == want, "%s: the machine differs from the same run without the scanner" % name)
        print("      %-13s scanner: %s; the install waited %d times" % (name, scanner.lines[-1], len(held)),
              flush=True)
        if name == "fresh install":
            w.check(held, "fresh install: the scanner made the install wait for nothing")


def quiet_uninstall_held(w):
    """The quiet uninstaller (/S: package managers run it unattended) meets a
    member held until shortly after it began: it waits, shows no box, exits 0
    and leaves the machine as it was before the install."""
    w.clean()
    before = machine(w)
    install(w)
    line = w.prefix.key("m", UNINSTALL)["quietuninstallstring"][1]
    with Beside(w, "holder", PF + "\\Fendrick.exe", PF + "\\UNPLANT.exe", "start", "1200",
                ready="holding") as h:
        out, tr = w.drive("run", line, "exit", "0", flush=False)
    w.check(h.p.returncode == 0, "the holder: %r" % h.lines)
    w.check(not any(l.strip() == "{ Hey" for l in tr), "a box: %r" % [l for l in tr if "Hey" in l])
    w.check(waits(tr, "Fendrick.exe"), "no wait for the held member")
    w.check(gone_soon(w, w.prefix.c(PF)), "install folder still there")
    w.prefix.flush()
    w.check(machine(w) == before, "the machine differs from before the install")


# A power cut keeps names, not unflushed bytes: the order of flushes, seen from outside

FLUSHLESS = None  # a build without flushes (--flushless), on which the check must fail


def traced_upgrade(w, installer):
    """An upgrade over the older build by installer, its processes and the
    wine server (which makes the renames and deletions) each under strace.
    Returns the staged members' fsyncs, the removals of earlier members and
    the renames into place, each as (time, path)."""
    install_older(w)
    w.prefix.flush()
    logs = os.path.join(w.build, "e2e", "strace")
    os.makedirs(logs, exist_ok=True)
    server_log, client_log = os.path.join(logs, "server.log"), os.path.join(logs, "client.log")
    strace = ["strace", "-f", "--seccomp-bpf", "-ttt", "-qq"]
    st = os.stat(w.prefix.path)
    socket = "/tmp/.wine-%d/server-%x-%x/socket" % (os.getuid(), st.st_dev, st.st_ino)
    server = subprocess.Popen([*strace, "-e", "trace=rename,renameat,renameat2,unlink,unlinkat",
                               "-o", server_log, "/usr/lib/wine/wineserver64", "-f"],
                              env=dict(os.environ, WINEDEBUG="-all"))
    for _ in range(100):
        if os.path.exists(socket):
            break
        time.sleep(0.1)
    w.drive("start", installer, "dialog", "click", "1016", "box", "Install is complete", "You're",
            "product", "Tunewrangler", "exit", "0",
            under=[*strace, "-y", "-e", "trace=fsync,fdatasync", "-o", client_log])
    server.wait(timeout=60)
    host = w.prefix.c(PF)
    stage = host + "/~install.tmp/"
    fsyncs, removed, renamed = [], [], []
    for line in open(client_log, errors="replace"):
        m = re.match(r"^\d+\s+([\d.]+)\s+f(?:data)?sync\(\d+<([^>]*)>\)\s+=\s+0", line)
        if m and m.group(2).startswith(stage):
            fsyncs.append((float(m.group(1)), m.group(2)))
    for line in open(server_log, errors="replace"):
        m = re.match(r"^\d+\s+([\d.]+)\s+(\w+)\((.*)\)\s+=\s+0$", line)
        if not m:
            continue
        t, call, paths = float(m.group(1)), m.group(2), re.findall(r'"([^"]*)"', m.group(3))
        if call.startswith("unlink") and paths and os.path.dirname(paths[0]) == host:
            removed.append((t, paths[0]))
        if call.startswith("rename") and len(paths) == 2 and paths[0].startswith(stage):
            renamed.append((t, paths[1]))
    return fsyncs, removed, renamed


def flush_problems(w, installer):
    """What is wrong with the order of an upgrade's flushes, or nothing."""
    fsyncs, removed, renamed = traced_upgrade(w, installer)
    members = len(os.listdir(w.product)) + 1
    problems = []
    if len({p for _, p in fsyncs}) != members:
        problems.append("%d of %d staged members flushed" % (len({p for _, p in fsyncs}), members))
    if not removed or not renamed:
        problems.append("no removal (%d) or rename into place (%d) seen" % (len(removed), len(renamed)))
    last = max([t for t, _ in fsyncs] or [0])
    for what, events in (("removal of an earlier member", removed), ("rename into place", renamed)):
        if events and min(events)[0] < last:
            problems.append("the first %s (%s) comes before the last staged member's flush" %
                            (what, min(events)[1]))
    return problems


def flush_order(w):
    """Every staged member is flushed before the first earlier member is
    removed and before the first is renamed into place; the same check finds
    the fault in a build without the flushes."""
    w.problems += flush_problems(w, w.installer)
    if FLUSHLESS:
        bad = flush_problems(w, w.win(os.path.join(os.path.abspath(FLUSHLESS), "TunewranglerSetup.exe")))
        w.check(bad, "the build without flushes passed the check")
        print("      without flushes: %s" % "; ".join(bad), flush=True)


# The product and the error page start as the signed-in user

def started_by(out):
    """Who started the product, as its box says: (name, process id)."""
    return [tuple(l.split("Started by: ", 1)[1].strip().rstrip(")").split(" (")) for l in out.splitlines()
            if "Started by: " in l]


def installer_id(out):
    return [l.split(" (")[-1].rstrip(")") for l in out.splitlines() if l.startswith("started ")][:1]


def started_as_user(w):
    """The product started at the end of an install, and the error page of a
    fatal error, are started by the desktop shell (explorer.exe), which runs
    as the signed-in user, never by the elevated installer: with Explorer
    ended (by its process id, once the dialog is up) a box names each instead,
    and the trace says which way it went. Behind the fatal box, a click posted
    to Install starts nothing: the box is modal to the installer's thread."""
    html = w.prefix.key("c", ".html") or {}
    command = "htmlfile\\shell\\open\\command"
    log = os.path.join(w.build, "e2e", "browser.log")
    old = (w.prefix.key("c", command) or {}).get("", (REG_SZ, ""))[1]
    w.drive("regput", "HKCR", ".html", "", "htmlfile",
            "regput", "HKCR", command, "", '"%s" "%%1"' % w.win(os.path.join(w.build, "e2e", "browser.exe")))
    try:
        for shell in (True, False):
            name = "with Explorer" if shell else "Explorer ended"
            end = [] if shell else ["end-process", "explorer.exe"]
            exe = PF + "\\Tunewrangler.exe"
            w.clean()
            started = (["product", "Tunewrangler"] if shell else
                       ["box", "Tunewrangler", "Start Tunewrangler from\r\n" + exe])
            out, tr = w.drive("start", w.installer, "dialog", *end, "set-edit", PF, "click", "1016",
                              "box", "Install is complete", "You're", *started, "exit", "0")
            by = [("explorer.exe",)] if shell else []
            got = [b[:1] for b in started_by(out)]
            w.check(got == by, "%s: the product was started by %r, not %r" % (name, started_by(out), by))
            said = [l for l in tr if ("%s\\Tunewrangler.exe" % PF) in l and
                    ("opened " in l or "not opened" in l)]
            w.check(len(said) == 1 and (said[0].endswith("by the desktop shell") if shell else
                                        "no desktop shell to ask" in said[0] and "not opened" in said[0]),
                    "%s: the trace says %r" % (name, said))
            # A fatal error once the dialog is up (a stored value of the wrong
            # type, read at Install): its page, in the stand-in browser, or a
            # box that names it, with a click posted to Install behind it.
            if os.path.exists(log):
                os.remove(log)
            w.clean()
            named = [] if shell else ["wait-box", "Tunewrangler", "Tunewrangler's setup has stopped on an error",
                                      "click", "1016", "sleep", "1500", "box", "Tunewrangler",
                                      "Tunewrangler's setup has stopped on an error"]
            out, tr = w.drive("start", w.installer, "dialog", *end, "regset", UNINSTALL, "#UninstallString",
                              "7", "click", "1016", *named, "exit", "99")
            page = open(log).read().strip() if os.path.exists(log) else ""
            if shell:
                w.check(page.startswith("page ") and "rats.html started by explorer.exe" in page,
                        "%s: the page: %r, not by explorer.exe" % (name, page))
            else:
                w.check(not page, "%s: the page was opened: %r" % (name, page))
                w.check(sum("{ SETUP::Inst" in l for l in tr) == 1,
                        "%s: a click behind the fatal box started Install again" % name)
    finally:
        w.drive("regput", "HKCR", ".html", "", html.get("", (REG_SZ, "htmlfile"))[1],
                "regput", "HKCR", command, "", old)
        w.clean()


def wine_processes(w):
    """Every process of the prefix but its server: the whole machine, as a
    power cut sees it."""
    pids = []
    emu = os.environ.get("EMU", "/opt/tunewrangler-emu")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            env = open("/proc/%s/environ" % pid, "rb").read().split(b"\0")
            comm = open("/proc/%s/comm" % pid).read().strip()
            exe = os.path.realpath("/proc/%s/exe" % pid)
        except OSError:
            continue
        wine = exe.startswith(("/usr/lib/wine/", emu)) or "qemu" in exe
        if wine and ("WINEPREFIX=" + w.prefix.path).encode() in env and not comm.startswith("wineserver"):
            pids.append(int(pid))
    return pids


def stop(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGSTOP)
        except OSError:
            pass


def power_cut(w):
    """Every process of the prefix stopped, again until no new one has
    started meanwhile (an installer starting its uninstaller), then killed."""
    stopped = set()
    for _ in range(10):
        new = [p for p in wine_processes(w) if p not in stopped]
        if not new:
            break
        stop(new)
        stopped.update(new)
    for pid in stopped:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    # A process whose start was under way as the others stopped (an
    # installer's uninstaller, an uninstaller's copy) is born an orphan after
    # them: it dies with the machine too. Only a live process of the prefix
    # starts another, so once scans a while apart find none (three in a row,
    # against a birth between one scan's reads), none can come.
    quiet, t0 = 0, time.monotonic()
    while quiet < 3 and time.monotonic() - t0 < 10:
        time.sleep(0.1)
        late = wine_processes(w)
        quiet = 0 if late else quiet + 1
        for pid in late:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass


def remove_if_there(path):
    """A file removed, unless a kill that landed late found it gone."""
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


# The processor of a killed run's processes and of the reader of their lines:
# lanes side by side spread over the processors (main).
KILL_CPU = min(os.sched_getaffinity(0))


class ReaderFirst:
    """The reader of a run's lines on its processes' processor (they are
    started pinned to KILL_CPU), ahead of them where the system lets it
    (root): the process that writes a line yields to the reader at once, so
    a kill lands at its line even on a loaded machine, where the reader
    would otherwise wake some milliseconds late, the writer steps ahead."""

    said = False

    def __enter__(self):
        self.affinity = os.sched_getaffinity(0)
        try:
            os.sched_setaffinity(0, {KILL_CPU})
            # Not for a process it may start: that one is an ordinary one.
            os.sched_setscheduler(0, os.SCHED_FIFO | os.SCHED_RESET_ON_FORK, os.sched_param(1))
        except OSError as e:
            if not ReaderFirst.said:  # lagging a little, as any reader
                print("      (kills land a little after their line here: %s)" % e, flush=True)
                ReaderFirst.said = True
        return self

    def __exit__(self, *exc):
        try:
            os.sched_setscheduler(0, os.SCHED_OTHER, os.sched_param(0))
        except OSError:
            pass
        os.sched_setaffinity(0, self.affinity)


def killed_at(w, steps, point, then=None):
    """Runs the driver with steps; at the trace line of point, ("text", n):
    the n-th line (from 0) that is text or begins with text and a blank,
    every process dies at once (stopped first, so none outlives another);
    then (after then(), a write the killed process was about to make) the
    system restarts. False when the line never came."""
    env = dict(os.environ, WINEDEBUG="-all,+debugstr")
    p = subprocess.Popen([*w.wine, os.path.join(w.build, "e2e", "driver.exe"), *steps],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, text=True,
                         errors="replace", preexec_fn=lambda: os.sched_setaffinity(0, {KILL_CPU}))
    # The smallest pipe: a writer that runs ahead of this reader soon waits.
    fcntl.fcntl(p.stderr.fileno(), 1031, 4096)  # F_SETPIPE_SZ
    with ReaderFirst():
        hit = stopped_at(w, p, point)
    p.stderr.close()
    p.wait()
    if hit and then:
        then()
    restart = dict(os.environ, WINEDEBUG="-all")
    subprocess.run([*w.wine, "wineboot", "-r"], env=restart, timeout=300,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    w.prefix.flush()
    return hit


def stopped_at(w, p, point):
    """Reads the run's lines up to the one of point: there, every process
    stopped, then killed. False when the line never came."""
    text, nth = point
    # The processes as last seen, stopped first at the line: a scan of all
    # takes long enough for a step or two more.
    known, seen = [], 0.0
    for raw in p.stderr:
        if time.monotonic() - seen > 0.05:
            known, seen = wine_processes(w), time.monotonic()
        for line in trace(raw):
            body = line.split(" ", 1)[-1].strip()
            if body == text or body.startswith(text + " "):
                if nth == 0:
                    stop(known)
                    power_cut(w)
                    return True
                nth -= 1
    return False


def after_restart(w, baseline, older):
    """What a kill may leave once the system has restarted: the machine as it
    was (the baseline, or the older installation), the installation complete,
    an entry whose uninstaller is there, or, killed between the entry and the
    uninstaller it names, that entry and nothing else; never staged files,
    never a file of ours without an entry. Returns which."""
    state = machine(w)
    staged = [n for n in state[1] if "~install.tmp" in n]
    w.check(not staged, "staged files outlived the restart: %r" % staged)
    if state == (older or baseline):
        return "as before"
    entry = w.prefix.key("m", UNINSTALL)
    if entry is None:
        w.problems.append("no entry, but the machine differs from before: %r" % (state[1].keys(),))
        return "invisible"
    exe = entry.get("uninstallstring", (0, ""))[1].strip('"')
    if not exe or not os.path.isfile(w.prefix.c(exe)):
        stored = w.prefix.stored(UNINSTALL)
        rest = {k: v for k, v in state[0][0].items() if not k.startswith(stored)}
        w.check((rest, *state[0][1:], *state[1:]) == (baseline[0][0], *baseline[0][1:], *baseline[1:]),
                "the entry's uninstaller %r is not there, and more than the entry is left" % exe)
        return "dangling"
    problems = len(w.problems)
    w.files_match(PF)
    done = len(w.problems) == problems
    del w.problems[problems:]
    return "complete" if done else "listed"


def then_finished(w, baseline):
    """The installer run again finishes the job exactly; its quiet uninstall
    then leaves the machine of before the first install."""
    install(w)
    complete(w)
    line = w.prefix.key("m", UNINSTALL)["quietuninstallstring"][1]
    w.drive("run", line, "exit", "0")
    w.check(gone_soon(w, w.prefix.c(PF)), "install folder still there")
    w.prefix.flush()
    w.check(machine(w) == baseline, "the uninstall left something behind")


# The trace lines that open, end or make a step: the kill points, each with
# the runs that take it, so that CI stays under 45 minutes: 2 every run (the
# emulated 32-bit build too, whose runs take half as long again), 1 the
# x86-64 build's, 0 only with --all-kill-points.
INSTALL_POINTS = [("{ SETUP::Stage", 0, 1), ("fn=%s\\Fendrick.exe", 0, 2),
                  ("} SETUP::Stage", 0, 1), ("uninstall info", 0, 2),
                  ("} SETUP::Register", 0, 0), ("placed %s\\Fendrick.exe", 0, 1),
                  ("} SETUP::Place", 0, 0), ("} SETUP::StartMenu", 0, 1),
                  ("} SETUP::Exten", 3, 2), ("} SETUP::Assocs", 0, 0)]
UPGRADE_POINTS = [("} SETUP::Stage", 0, 2), ("{ Unplant::Files", 0, 0),
                  ("rm %s\\Bankrift.exe", 0, 1), ("} Unplant::Registrations", 0, 0),
                  ("} Unplant::Run rc=0", 0, 1), ("earlier uninstaller ended rc=0", 0, 2),
                  ("entry written", 0, 2), ("} SETUP::Register", 0, 0),
                  ("placed %s\\Hummix.exe", 0, 1),
                  ("} SETUP::Place", 0, 0)]
UNINSTALL_POINTS = [("{ Unplant::Files", 0, 0), ("rm %s\\Fendrick.exe", 0, 2),
                    ("} Unplant::Files", 0, 1), ("} Unplant::StartMenu", 0, 0),
                    ("} Unplant::Registrations", 0, 0), ("product records", 0, 1),
                    ("} Unplant::Run rc=0", 0, 2)]
# A move into a folder that needs one made on the way: between the earlier
# folder's uninstaller and the new one, the entry names a file not there.
# EARLIER_GONE: killed once that uninstaller's file is gone, its folder not
# yet. No line comes between the two: the file is held past its uninstaller's
# end, the kill lands at the install's wait for it, and the file goes then,
# as the install's next try would have taken it.
EARLIER_GONE = "then gone"
MOVE_POINTS = [("uninstall info", 0, 1), ("held: %s\\UNPLANT.exe", 0, 1, EARLIER_GONE),
               ("entry written", 0, 2)]
MOVED = "C:\\Moved\\Tunewrangler"
ALL_KILL_POINTS = False
KILL_POINTS = {"install": INSTALL_POINTS, "upgrade": UPGRADE_POINTS, "uninstall": UNINSTALL_POINTS,
               "move": MOVE_POINTS}


def kills(w, what, points=None):
    """The real installer (fresh, or over the older build) or the stored
    quiet uninstaller killed at each point, then a restart: the machine is as
    it was, complete, or listed with its uninstaller; the installer run again
    completes the install, and its uninstall leaves the first baseline.
    points: these (text, nth, runs) alone, whatever the run."""
    w.clean()
    baseline = machine(w)
    for text, nth, runs, *late in points or KILL_POINTS[what]:
        if not points and not ALL_KILL_POINTS and runs < (2 if w.bits == 32 else 1):
            continue
        point = (text % PF if "%s" in text else text, nth)
        if what not in ("upgrade", "move"):  # install_older cleans first
            w.clean()
        older = None
        if what in ("upgrade", "move"):
            install_older(w)
            older = machine(w)
        if what == "uninstall":
            install(w)
            line = w.prefix.key("m", UNINSTALL)["quietuninstallstring"][1]
            steps = ["run", line, "exit", "0"]
        else:
            steps = ["start", w.installer, "dialog"] + (["set-edit", MOVED] if what == "move" else []) + [
                "click", "1016", "box", "Install is complete", "You're", "product", "Tunewrangler", "exit", "0"]
        before = len(w.problems)
        if not killed_late(w, steps, point, late):
            w.problems.append("never reached %r" % (point,))
            continue
        if what == "uninstall":
            state = after_restart(w, baseline, None)
            if state == "dangling":  # what Add/Remove Programs offers then
                w.drive("regdel", "HKLM", UNINSTALL)
            elif w.prefix.key("m", UNINSTALL):  # finished by the stored command, run again
                w.drive("run", line, "exit", "0")
                w.check(gone_soon(w, w.prefix.c(PF)), "install folder still there")
            w.prefix.flush()
            w.check(machine(w) == baseline, "the uninstall, run again, left something behind")
        elif what == "move":
            state = after_restart(w, baseline, older)
            moved_then_taken(w, baseline, state)
        else:
            state = after_restart(w, baseline, older)
            then_finished(w, baseline)
        where = point[0] + (", " + late[0] if late else "")
        print("      %-9s killed at %-60s %-10s %s" % (what, where[-60:], state,
                                                       "ok" if len(w.problems) == before else "FAILED"),
              flush=True)


def killed_late(w, steps, point, late):
    """killed_at; for EARLIER_GONE, with the earlier folder's uninstaller
    held 3 s past the end of its run (a copy of it), then removed."""
    if not late:
        return killed_at(w, steps, point)
    earlier = w.prefix.c(PF + "\\UNPLANT.exe")
    with Beside(w, "holder", PF + "\\UNPLANT.exe", "*\\UNPLANT.exe", "end", "3000", ready="holding"):
        return killed_at(w, steps, point, lambda: remove_if_there(earlier))


def moved_then_taken(w, baseline, state):
    """After a move killed midway and a restart, what a user does next: Add/
    Remove Programs removes an entry alone, else the stored quiet uninstall
    runs; either leaves the first baseline, and neither folder."""
    entry = w.prefix.key("m", UNINSTALL)
    if state == "dangling":
        w.drive("regdel", "HKLM", UNINSTALL)
    elif entry:
        w.drive("run", entry["quietuninstallstring"][1], "exit", "0")
    for d in (PF, MOVED, "C:\\Moved"):
        w.check(gone_soon(w, w.prefix.c(d)), "%s still there" % d)
    w.prefix.flush()
    w.check(machine(w) == baseline, "after the move killed, then %s, something is left" % (
        "the entry removed" if state == "dangling" else "the uninstall"))
    w.drive("rm", "C:\\Moved")  # for the next point, whatever this one left


def kills_in_install(w):
    kills(w, "install")


def kills_in_upgrade(w):
    kills(w, "upgrade")


def kills_in_uninstall(w):
    kills(w, "uninstall")


def kills_in_move(w):
    w.drive("rm", "C:\\Moved")
    kills(w, "move")


SCENARIOS = [fresh_install, odd_folder_no_assocs, invalid_dirs, awkward_names, reinstall,
             earlier_elsewhere, earlier_gone, browse, held_member, unwritable_member, long_start_menu,
             damaged_installer, fatal_reg_type, page_write_fails, crash_in_installer,
             uninstall_restores, reinstall_then_uninstall, look_then_close, unfit_drives,
             move_then_uninstall, downgrade, held_while_uninstalling, quiet_uninstall_as_stored, high_dpi,
             one_at_a_time, upgrade_while_running, upgrade_blocked_member, held_after_its_end,
             scanned, quiet_uninstall_held, flush_order, started_as_user, read_only_members,
             quiet_uninstall_while_installing, start_menu_refused, damaged_earlier_uninstaller,
             earlier_box_above_dialog, replaced_uninstaller, not_in_code_page, product_running,
             second_install_while_waiting, close_while_waiting, close_then_cancel,
             cancel_then_install_again, cancel_then_install_again_undigested,
             quiet_uninstall_held_long, folder_open_to_users, undigested_open_uninstaller] + [
             in_double_byte_code_page(cp) for cp in sorted(DOUBLE_BYTE)] + [
             kills_in_install, kills_in_upgrade, kills_in_uninstall, kills_in_move]


def round_trip(w):
    """Install, then uninstall back to the baseline: the short run for
    32-bit Windows."""
    w.clean()
    before = w.snapshot()
    fresh_install(w)
    uninstall(w, PF, "box", "Remove Tunewrangler", "Tunewrangler has been removed.")
    w.check(gone_soon(w, w.prefix.c(PF)), "install folder still there")
    w.prefix.flush()
    w.check(w.snapshot() == before, "the machine differs from before the install")


def one_kill_point(w):
    """An upgrade over the older build killed once its earlier uninstaller
    has ended, then a restart; run again, it completes, and the quiet
    uninstall leaves the first baseline: the quick run's kill."""
    kills(w, "upgrade", [("earlier uninstaller ended rc=0", 0, 2)])


# Not in the full runs, which hold the same steps.
EXTRA = [round_trip, one_kill_point]


# About how long each scenario takes (seconds, the WoW64 run), so that
# --shard can deal the scenarios out to lanes that end together; one not
# named here counts as COST_UNKNOWN, and a kill scenario as its points.
COST = {"fresh_install": 14, "odd_folder_no_assocs": 24, "invalid_dirs": 14, "awkward_names": 62,
        "reinstall": 25, "earlier_elsewhere": 27, "earlier_gone": 26, "browse": 18, "held_member": 17,
        "unwritable_member": 14, "long_start_menu": 16, "damaged_installer": 14, "fatal_reg_type": 9,
        "page_write_fails": 2, "crash_in_installer": 24, "uninstall_restores": 92,
        "reinstall_then_uninstall": 29, "look_then_close": 15, "unfit_drives": 23,
        "move_then_uninstall": 42, "downgrade": 38, "held_while_uninstalling": 32,
        "quiet_uninstall_as_stored": 21, "high_dpi": 21, "one_at_a_time": 26,
        "upgrade_while_running": 39, "upgrade_blocked_member": 34, "held_after_its_end": 41,
        "scanned": 65, "quiet_uninstall_held": 21, "flush_order": 35, "started_as_user": 57,
        "read_only_members": 26, "quiet_uninstall_while_installing": 14, "start_menu_refused": 49,
        "damaged_earlier_uninstaller": 25, "earlier_box_above_dialog": 25, "replaced_uninstaller": 21,
        "not_in_code_page": 10, "double_byte_932": 26, "double_byte_936": 26, "double_byte_949": 26,
        "double_byte_950": 28}
COST_UNKNOWN, COST_KILL_POINT = 25, 17

# Scenarios whose checks race a clock: a helper's hold of a second or so
# against the programs' wait of about three (holder, scanner), a release or
# an answer that must come within such a wait, a program that must end or
# answer within a time. On a machine busy with lanes side by side, an
# emulated program starts late and the race is lost without a fault: these
# run at the priority URGENT (root only).
TIMED = {"held_after_its_end", "scanned", "quiet_uninstall_held", "held_while_uninstalling",
         "upgrade_blocked_member", "earlier_box_above_dialog", "one_at_a_time",
         "quiet_uninstall_while_installing", "upgrade_while_running", "held_member"}
URGENT = -10


def cost(scenario, bits):
    name = scenario.__name__
    if name.startswith("kills_in_"):
        taken = [p for p in KILL_POINTS[name[len("kills_in_"):]]
                 if ALL_KILL_POINTS or p[2] >= (2 if bits == 32 else 1)]
        return 5 + COST_KILL_POINT * len(taken)
    return COST.get(name, COST_UNKNOWN)


def shard(scenarios, k, n, bits):
    """The k-th (from 1) of n groups of about equal time: each scenario,
    the longest first, to the group that has least so far; each group keeps
    the order of the list."""
    load, group = [0] * n, {}
    for s in sorted(scenarios, key=lambda s: -cost(s, bits)):
        g = load.index(min(load))
        group[s.__name__] = g
        load[g] += cost(s, bits)
    return [s for s in scenarios if group[s.__name__] == k - 1]


def lane(build, work):
    """A folder for one lane of runs side by side: the build's files linked,
    and an e2e/ of its own, with copies of the helper programs, for what the
    scenarios write there (older and damaged installers, drive mounts, the
    stand-in browser's log, strace logs). Returns it."""
    build, work = os.path.abspath(build), os.path.abspath(work)
    if os.path.isdir(os.path.join(work, "e2e")):
        for d in glob.glob(os.path.join(work, "e2e", "drive-*")):  # a mount an earlier run left
            subprocess.run(["umount", d], stderr=subprocess.DEVNULL, check=False)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "e2e"))
    for name in os.listdir(build):
        if name != "e2e":
            os.symlink(os.path.join(build, name), os.path.join(work, name))
    for f in glob.glob(os.path.join(build, "e2e", "*.exe")) + glob.glob(os.path.join(build, "e2e", "*.dll")):
        shutil.copy2(f, os.path.join(work, "e2e"))
    return work


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--bits", type=int, default=64, choices=(32, 64))
    ap.add_argument("--wow64", action="store_true",
                    help="32-bit programs in a 64-bit prefix, as on 64-bit Windows")
    ap.add_argument("--only", default="")
    ap.add_argument("--flushless", help="a build without flushes: flush_order must find its fault")
    ap.add_argument("--all-kill-points", action="store_true",
                    help="every kill point, not only those CI takes")
    ap.add_argument("--shard", default="1/1", metavar="K/N",
                    help="the K-th of N groups of scenarios of about equal time (lanes side by side)")
    ap.add_argument("--work", metavar="DIR",
                    help="a lane's own folder, for runs side by side on one build (made anew)")
    args = ap.parse_args()
    global ALL_KILL_POINTS
    ALL_KILL_POINTS = args.all_kill_points
    global FLUSHLESS
    FLUSHLESS = args.flushless
    only = [s for s in args.only.split(",") if s]
    global PF
    if args.wow64:
        PF = "C:\\Program Files (x86)\\Tunewrangler"
    k, n = (int(x) for x in args.shard.split("/"))
    global KILL_CPU
    cpus = sorted(os.sched_getaffinity(0))
    KILL_CPU = cpus[(k - 1 + (args.bits == 32) * n) % len(cpus)]
    build = lane(args.build, args.work) if args.work else args.build
    chosen = [s for s in SCENARIOS + EXTRA if (s.__name__ in only if only else s not in EXTRA)]
    failed = 0
    base = os.getpriority(os.PRIO_PROCESS, 0)
    for scenario in shard(chosen, k, n, args.bits):
        t0 = time.time()
        # A scenario that races a helper's clock runs ahead of everything
        # else on the machine (lanes beside it, builds), as on an idle one;
        # the programs it starts inherit the priority.
        if scenario.__name__ in TIMED and os.geteuid() == 0:
            os.setpriority(os.PRIO_PROCESS, 0, URGENT)
        # A driver that hangs past its timeout (seen once in many runs under
        # qemu-i386, never under 64-bit Wine), or waits in vain for the setup
        # dialog, ends its prefix's processes and gets one more try, said on
        # its own line; any other failure counts.
        for attempt in (1, 2):
            w = World(build, args.bits, args.wow64)
            try:
                scenario(w)
            except subprocess.TimeoutExpired as e:
                out = e.stdout.decode(errors="replace") if isinstance(e.stdout, bytes) else e.stdout
                w.problems.append("driver timed out after: " + " / ".join((out or "").split("\n")[-4:]))
                subprocess.run(["/usr/lib/wine/wineserver64", "-k"], env=os.environ)
                if attempt == 1:
                    print("RETRY %-22s %s" % (scenario.__name__, w.problems[-1]), flush=True)
                    continue
            except (Failed, OSError) as e:
                w.problems.append(str(e))
                # A dialog that never came (seen once in many runs under load,
                # the installer alive, no box of its own) is a hang too.
                if attempt == 1 and "the setup dialog did not appear" in str(e):
                    subprocess.run(["/usr/lib/wine/wineserver64", "-k"], env=os.environ)
                    print("RETRY %-22s %s" % (scenario.__name__, w.problems[-1]), flush=True)
                    continue
            break
        os.setpriority(os.PRIO_PROCESS, 0, base)
        status = "PASS" if not w.problems else "FAIL"
        failed += bool(w.problems)
        print("%s  %-22s %5.1fs" % (status, scenario.__name__, time.time() - t0), flush=True)
        for p in w.problems:
            print("      - " + p.replace("\n", "\n        "), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
