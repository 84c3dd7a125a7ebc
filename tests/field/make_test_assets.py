"""Writes the field tests' assets: the play scene as make_play.py builds it, from the generators
as they are now, and the field's materials. Usage: make_test_assets.py OUT_DIR
(writes OUT_DIR/assets/scenes/Play.json and OUT_DIR/assets/materials/field_*.json)."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "scenegen"))
import play_field  # noqa: E402
import make_play  # noqa: E402

out = os.path.abspath(sys.argv[1])
assets = os.path.join(out, "assets")
os.makedirs(os.path.join(assets, "scenes"), exist_ok=True)
play_field.write_materials(assets)
play_field._material_roots.insert(0, assets)
make_play.ROOT = out
make_play.main()
