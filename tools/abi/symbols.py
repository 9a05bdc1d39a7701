"""Writes a Debian symbols file for a shared library, keeping the versions of
the symbols the file already lists:

    symbols.py LIBRARY SONAME PACKAGE VERSION SYMBOLS_FILE

Symbols are written in their demangled (c++) form, sorted; a symbol the file
does not list yet is attributed to VERSION. dpkg-gensymbols -c4 (debian/rules)
then fails the packaging build whenever the library exports another set.
"""
import re
import subprocess
import sys

library, soname, package, version, path = sys.argv[1:]

# Defined dynamic symbols, mangled: "name type value size" per line.
listing = subprocess.run(["nm", "-D", "--defined-only", "--format=posix", library],
                         check=True, capture_output=True, text=True).stdout
mangled = sorted({line.split()[0] for line in listing.splitlines() if line.strip()})
demangled = subprocess.run(["c++filt"], input="\n".join(mangled) + "\n", check=True,
                           capture_output=True, text=True).stdout.splitlines()

known = {}
try:
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'^ \(c\+\+\)"(.*)@Base" (\S+)$', line.rstrip("\n"))
            if m:
                known[m.group(1)] = m.group(2)
except FileNotFoundError:
    pass

lines = [f"{soname} {package} #MINVER#",
         "* Build-Depends-Package: liborvik-dev"]
for name in sorted(demangled):
    lines.append(f' (c++)"{name}@Base" {known.get(name, version)}')
with open(path, "w", encoding="utf-8") as f:
    f.write("\n".join(lines) + "\n")
added = sum(1 for name in demangled if name not in known)
dropped = sum(1 for name in known if name not in demangled)
print(f"{path}: {len(demangled)} symbols, {added} new at {version}, {dropped} no longer exported")
