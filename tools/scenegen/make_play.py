"""Writes assets/scenes/Play.json: the main camera with the game manager, the light, the play
field (play_field.py) and the user interface (play_ui.py). Run from anywhere:
    python3 tools/scenegen/make_play.py"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from scene import node, comp, write  # noqa: E402
import play_ui  # noqa: E402
import play_field  # noqa: E402
import play_prog  # noqa: E402
import play_decor  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# High above and a little behind the ball, looking steeply down the road that streams towards
# it: the ball sits in the lower third of a 9:16 screen and the camera sees far enough over the
# drum's crest that the lowest obstacle is in view about 2.2 s before it reaches the ball
# (tests/field/ViewAheadTest.cpp measures it for every template, below the score at the top).
CAMERA_POSITION = (0, 14.0, -4.5)
CAMERA_ROTATION = (62, 180, 0)
CAMERA_FOV = 60


def main_camera(templates):
    gm = comp("GameMnger",
              AS="Main Camera",
              Sound=["audio/music_0_menu.ogg", "audio/music_1_run.ogg"],
              BallC="Ball",
              OBJ_Cylinder="Cylinder",
              OBJ_Ball="Ball",
              OBJ_BallShieldEff="Ball/ShieldEff",
              OBJ_StageGroup=["@" + t["name"] for t in templates if t["name"].startswith("StageGroup")],
              OBJ_GameoverEff="GameoverEff",
              OBJ_GetcoinEff="GetcoinEff",
              StandardPos="Main Camera/StandardPos",
              Num_NextBlockTime=1.0,
              **play_ui.manager_fields())
    music = comp("AudioSource", loop=True, volume=0.55)
    camera = comp("Camera", fieldOfView=CAMERA_FOV, nearClipPlane=0.1, farClipPlane=200, main=True)
    comps = [gm, comp("AdsMnger"), music, camera, comp("SkyBox", material="materials/sky.json")]
    return node("Main Camera", comps, [
        # The menus are anchored to the screen's edges already, so the upper layout offset is measured
        # on a fixed 9:16 view and stays 0: measured on the real screen it pushed the coin counter
        # off a tall screen and the menus off a landscape one.
        node("StandardPos", [comp("ScreenEdgeMarker", verticalFov=CAMERA_FOV, aspect=9 / 16)]),
    ] + play_prog.camera_children(), position=CAMERA_POSITION, rotation=CAMERA_ROTATION)


def sun():
    return node("Sun", [comp("Light", color="#FFF4E0", intensity=0.75, ambientColor="#56607E")], rotation=(50, 150, 0))


def dress_drum(objects, material):
    """The drum wears the current track's material."""
    for o in objects:
        if o["name"] == "Cylinder":
            for c in o.get("components", []):
                if c["type"] == "MeshRenderer":
                    c["material"] = material


def main():
    play_field.write_materials(os.path.join(ROOT, "assets"))
    play_prog.write_materials(os.path.join(ROOT, "assets"))
    templates = play_field.field_templates()
    scene = {
        "name": "Play",
        "templates": templates,
        "objects": [main_camera(templates), sun()] + play_field.field_objects() + play_decor.objects() + [play_ui.canvas()],
    }
    dress_drum(scene["objects"], "materials/track_00.json")
    play_prog.dress_ball(scene["objects"])
    write(os.path.join(ROOT, "assets", "scenes", "Play.json"), scene)


if __name__ == "__main__":
    main()
