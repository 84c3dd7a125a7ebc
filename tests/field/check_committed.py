"""Checks that the committed scene and materials are exactly what the scene generators write now.
Usage: check_committed.py GENERATED_ASSETS SOURCE_ASSETS (each file under the first must be
byte-identical at the same place under the second)."""
import filecmp
import os
import sys

generated, committed = sys.argv[1], sys.argv[2]
stale = []
for folder, _, files in os.walk(generated):
    for name in files:
        made = os.path.join(folder, name)
        rel = os.path.relpath(made, generated)
        kept = os.path.join(committed, rel)
        if not os.path.isfile(kept) or not filecmp.cmp(made, kept, shallow=False):
            stale.append(rel)
if stale:
    for rel in sorted(stale):
        print(f"assets/{rel} is not what the scene generators write now")
    print("run python3 tools/scenegen/make_play.py and commit the generators and their output together")
    sys.exit(1)
print(f"every generated file matches the committed assets")
