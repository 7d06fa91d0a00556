#!/bin/sh
# Refreshes the translation sources from the program's texts, then fills in the English texts that
# fill_en.py knows. Run from anywhere; needs lupdate from Qt 6.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
"$lupdate" -no-obsolete -locations none -source-language zh_CN -target-language zh_CN \
    "$root/src/ui" "$root/src/core/sound/BuiltinSounds.cpp" -ts "$here/lang_cn.ts"
"$lupdate" -no-obsolete -locations none -source-language zh_CN -target-language en \
    "$root/src/ui" "$root/src/core/sound/BuiltinSounds.cpp" -ts "$here/lang_en.ts"
python3 "$here/fill_ts.py" "$here"
