#!/usr/bin/python3
"""Makes what a realport guest boots: Debian's kernel, unpacked (never
installed), and a busybox initramfs with the modules the guest needs.

Both are kept in the folder given (in the build tree) and made only once: a
second run finds them and fetches nothing. The kernel package is the one that
apt resolves for linux-image-amd64 now, fetched with `apt-get download`.

Usage: guest_image.py GUEST_DIR INIT_SCRIPT
Prints the kernel's and the initramfs's paths, one a line.
"""

import glob
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile

# Loaded in this order's dependency closure: the 9p shares over virtio, and
# an FTDI adapter behind an xHCI controller. The 8250 driver is built in.
WANTED_MODULES = ["virtio_pci", "9pnet_virtio", "9p", "xhci_pci", "usbserial", "ftdi_sio"]
BUSYBOX = "/bin/busybox"
KERNEL_FLAVOUR = "linux-image-amd64"


def fail(message):
    print(f"guest_image: {message}", file=sys.stderr)
    sys.exit(1)


def resolve_kernel_package():
    """The versioned kernel package that linux-image-amd64 depends on now."""

    def ask():
        out = subprocess.run(["apt-cache", "depends", KERNEL_FLAVOUR], capture_output=True,
                             text=True).stdout
        for line in out.splitlines():
            line = line.strip()
            if line.startswith("Depends:"):
                name = line.split(":", 1)[1].strip()
                if name.startswith("linux-image-6.1.0-") and name.endswith("-amd64"):
                    return name
        return None

    name = ask()
    if name is None and os.geteuid() == 0:
        # A machine whose package lists were never fetched knows no kernel yet.
        subprocess.run(["apt-get", "update", "-qq"], check=False)
        name = ask()
    if name is None:
        fail(f"apt resolves no linux-image-6.1.0-*-amd64 for {KERNEL_FLAVOUR}; "
             "run 'apt-get update' and try again")
    return name


def fetch_kernel(guest_dir):
    """The unpacked kernel package's folder, fetched and unpacked if not yet there."""
    cached = sorted(glob.glob(os.path.join(guest_dir, "kernel", "linux-image-*", ".unpacked")))
    if cached:
        # Whatever was fetched first stays in use: no look-up, no fetch.
        return os.path.dirname(cached[-1])
    package = resolve_kernel_package()
    target = os.path.join(guest_dir, "kernel", package)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with tempfile.TemporaryDirectory(dir=os.path.dirname(target)) as scratch:
        subprocess.run(["apt-get", "download", "-q", package], cwd=scratch, check=True,
                       stdout=subprocess.DEVNULL)
        debs = glob.glob(os.path.join(scratch, "*.deb"))
        if len(debs) != 1:
            fail(f"apt-get download {package} left {len(debs)} packages")
        unpacked = os.path.join(scratch, "root")
        subprocess.run(["dpkg", "-x", debs[0], unpacked], check=True)
        if os.path.exists(target):
            shutil.rmtree(target)
        os.rename(unpacked, target)
    open(os.path.join(target, ".unpacked"), "w").close()
    return target


def modinfo(path):
    """The .modinfo section of a kernel module, as a dict."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2:
        fail(f"{path} is no 64-bit ELF module")
    (shoff,) = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    sections = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize)
                for i in range(shnum)]
    names_at = sections[shstrndx][4]
    for s in sections:
        start = names_at + s[0]
        if data[start:data.index(b"\0", start)] == b".modinfo":
            body = data[s[4]:s[4] + s[5]].split(b"\0")
            return dict(x.decode().split("=", 1) for x in body if b"=" in x)
    return {}


def module_load_order(modules_dir):
    """Every module WANTED_MODULES needs, each after those it depends on."""
    files = {}
    for path in glob.glob(os.path.join(modules_dir, "kernel", "**", "*.ko"), recursive=True):
        files[os.path.basename(path)[:-3].replace("-", "_")] = path
    order = []

    def visit(name, chain):
        if name in order:
            return
        if name in chain:
            fail(f"modules depend on each other in a circle: {' '.join(chain)}")
        if name not in files:
            fail(f"the kernel has no module {name}")
        for dep in filter(None, modinfo(files[name]).get("depends", "").split(",")):
            visit(dep.replace("-", "_"), chain + [name])
        order.append(name)

    for name in WANTED_MODULES:
        visit(name, [])
    return [(name, files[name]) for name in order]


def make_initramfs(guest_dir, kernel_dir, init_script):
    modules_dir = glob.glob(os.path.join(kernel_dir, "lib", "modules", "*"))
    if len(modules_dir) != 1:
        fail(f"{kernel_dir} holds no single lib/modules folder")
    modules = module_load_order(modules_dir[0])
    # Named after what went in: a changed init script or busybox makes a new one.
    digest = hashlib.sha256()
    for path in [init_script, BUSYBOX] + [p for _, p in modules]:
        with open(path, "rb") as f:
            digest.update(f.read())
    image = os.path.join(guest_dir, f"initramfs-{digest.hexdigest()[:16]}.cpio")
    if os.path.exists(image):
        return image
    for old in glob.glob(os.path.join(guest_dir, "initramfs-*.cpio")):
        os.unlink(old)
    with tempfile.TemporaryDirectory(dir=guest_dir) as tree:
        for d in ["bin", "dev", "proc", "sys", "modules", "host", "results"]:
            os.mkdir(os.path.join(tree, d))
        shutil.copy(BUSYBOX, os.path.join(tree, "bin", "busybox"))
        shutil.copy(init_script, os.path.join(tree, "init"))
        os.chmod(os.path.join(tree, "init"), 0o755)
        with open(os.path.join(tree, "modules", "order"), "w") as order:
            for name, path in modules:
                shutil.copy(path, os.path.join(tree, "modules", name + ".ko"))
                order.write(name + "\n")
        names = subprocess.run(["find", ".", "-mindepth", "1"], cwd=tree, check=True,
                               capture_output=True).stdout
        partial = image + ".part"
        with open(partial, "wb") as out:
            subprocess.run([BUSYBOX, "cpio", "-o", "-H", "newc"], cwd=tree, input=names,
                           stdout=out, stderr=subprocess.DEVNULL, check=True)
        os.rename(partial, image)
    return image


def main():
    if len(sys.argv) != 3:
        fail("usage: guest_image.py GUEST_DIR INIT_SCRIPT")
    guest_dir, init_script = sys.argv[1], sys.argv[2]
    os.makedirs(guest_dir, exist_ok=True)
    if not os.access(BUSYBOX, os.X_OK):
        fail(f"{BUSYBOX} is missing: install busybox-static (scripts/install-deps.sh)")
    kernel_dir = fetch_kernel(guest_dir)
    kernels = glob.glob(os.path.join(kernel_dir, "boot", "vmlinuz-*"))
    if len(kernels) != 1:
        fail(f"{kernel_dir} holds no single boot/vmlinuz-*")
    print(kernels[0])
    print(make_initramfs(guest_dir, kernel_dir, init_script))


if __name__ == "__main__":
    main()
