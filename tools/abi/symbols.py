"""Writes the Debian symbols file of a shared library, keeping the versions of
the symbols the file already lists:

    symbols.py LIBRARY VERSION DIR

The file is DIR/<package>.symbols, <package> being the name Debian's policy
derives from the soname (liborvik_kernel.so.0 -> liborvik-kernel0). Symbols
are written in their demangled (c++) form, sorted; a symbol the file does not
list yet is attributed to VERSION, one the library no longer exports is
dropped. dpkg-gensymbols -c4 (debian/rules) fails the packaging build whenever
the library exports another set than its file lists.
"""
import os
import re
import subprocess
import sys

library, version, directory = sys.argv[1:]
root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def run(args, stdin=None):
    return subprocess.run(args, input=stdin, check=True, capture_output=True, text=True).stdout


soname = re.search(r"\(SONAME\).*\[(.*)\]", run(["readelf", "-d", library])).group(1)
package = re.sub(r"\.so(\.|$)", "", re.sub(r"([0-9])\.so\.", r"\1-", soname)).replace("_", "-").lower()
path = os.path.join(directory, package + ".symbols")

# Defined dynamic symbols, mangled: "name type value size" per line.
listing = run(["nm", "-D", "--defined-only", "--format=posix", library])
mangled = sorted({line.split()[0] for line in listing.splitlines() if line.strip()})
demangled = run(["c++filt"], "\n".join(mangled) + "\n").splitlines()

known = {}
if os.path.exists(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'^ \(c\+\+\)"(.*)@Base" (\S+)$', line.rstrip("\n"))
            if m:
                known[m.group(1)] = m.group(2)

lines = [f"{soname} {package} #MINVER#", "* Build-Depends-Package: liborvik-dev"]
lines += [f' (c++)"{name}@Base" {known.get(name, version)}' for name in sorted(demangled)]
with open(path, "w", encoding="utf-8") as f:
    f.write("\n".join(lines) + "\n")

added = sum(1 for name in demangled if name not in known)
dropped = sum(1 for name in known if name not in demangled)
print(f"{path}: {len(demangled)} symbols of {soname}, {added} new at {version}, {dropped} no longer exported")
with open(os.path.join(root, "debian", "control"), encoding="utf-8") as f:
    if f"Package: {package}\n" not in f.read():
        print(f"symbols: debian/control has no package {package} for {soname}: rename the runtime package",
              file=sys.stderr)
