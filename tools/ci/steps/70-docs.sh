#!/usr/bin/env bash
# Builds the documentation site with doxygen (docs/Doxyfile: the README as
# front page, the guide of docs/guide, the API reference of the public
# headers) and fails on any warning: a public name without a comment, a
# comment doxygen cannot read, a link to a page or name that does not exist,
# a listed page that is missing. Doxygen 1.9 stays silent about undocumented
# enumerators, so those are looked up in its XML output. Then
# tools/docs/check_site.py follows every link and image of the generated
# pages and checks that each guide page is in the site, and
# tools/docs/site-test.mjs opens three pages in headless Chromium and
# searches for fsDistance.
#
# The site is build/docs/html (index.html is the front page): CI keeps that
# directory as the run's artifact.
set -euo pipefail
tools/ci/deps.sh doxygen chromium
command -v doxygen >/dev/null || { echo "docs: doxygen is missing (tools/ci/deps.sh installs it)" >&2; exit 1; }

out=build/docs
rm -rf "$out"
mkdir -p "$out"
doxygen docs/Doxyfile 2> "$out/warnings.log"
# Paths relative to the repository, as in the enumerator reports.
log=$(sed "s|^$PWD/||" "$out/warnings.log")

enumerators=$(python3 - "$out/xml" <<'PY'
import glob, os, sys
import xml.etree.ElementTree as ET

def described(node):
    return any("".join(d.itertext()).strip() for d in (node.find("briefdescription"), node.find("detaileddescription")) if d is not None)

seen = set()
for path in sorted(glob.glob(sys.argv[1] + "/*.xml")):
    root = ET.parse(path).getroot()
    for enum in root.iter("memberdef"):
        if enum.get("kind") != "enum" or enum.get("prot") != "public":
            continue
        # The XML names files without the src/ that STRIP_FROM_PATH removes.
        file = enum.find("location").get("file")
        file = file if os.path.exists(file) else os.path.join("src", file)
        line = enum.find("location").get("line")
        scope = enum.findtext("qualifiedname") or enum.findtext("name")
        for value in enum.findall("enumvalue"):
            if value.get("prot", "public") != "public" or described(value):
                continue
            report = f"{file}:{line}: warning: Enumerator {scope}::{value.findtext('name')} is not documented."
            if report not in seen:
                seen.add(report)
                print(report)
PY
)

undocumented=$( { grep -F 'is not documented' <<<"$log" || true; [[ -z $enumerators ]] || echo "$enumerators"; } | sort -u)
other=$(grep -vF 'is not documented' <<<"$log" | grep -v '^$' || true)

status=0
if [[ -n $undocumented ]]; then
    echo "docs: public names without documentation:"
    echo "$undocumented"
    status=1
fi
if [[ -n $other ]]; then
    echo "docs: other doxygen warnings:"
    echo "$other"
    status=1
fi
if [[ $status -eq 0 ]]; then
    echo "docs: every public name is documented; $(find "$out/html" -name '*.html' | wc -l) pages in $out/html"
fi

python3 tools/docs/check_site.py "$out/html" docs/Doxyfile docs/guide || status=1

tools/ci/npm-install.sh examples/web
node tools/docs/site-test.mjs "$out/html" || status=1
[[ $status -ne 0 ]] || echo "docs: the site is $out/html (the artifact of this step)"
exit $status
