"""Writes assets/scenes/Logo.json: the logo scene shown for two seconds at launch."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from scene import node, comp, ui, text, image, write  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def main():
    scene = {
        "name": "Logo",
        "objects": [
            node("Main Camera", [comp("SceneMoveLogo", CoinObj="Coin"),
                                 comp("Camera", orthographic=True, orthographicSize=3.2, main=True,
                                      clearFlags="SolidColor", backgroundColor="#1B2A49")], position=(0, 0, -10)),
            node("Sun", [comp("Light", color="#FFFFFF", intensity=1.0, ambientColor="#8090B0")], rotation=(30, 20, 0)),
            # The coin of the logo: it drops from 0.5 above this height and settles (its z is
            # put to 0 when the logo starts).
            node("Coin", [comp("MeshRenderer", mesh="Quad", material="materials/logo_coin.json")],
                 position=(0, 0.9, 2), scale=(1.6, 1.6, 1)),
            node("Canvas", [comp("Canvas", referenceWidth=720, referenceHeight=1280, expand=True)], [
                ui("Name", size=(680, 160), pos=(0, -140), components=[text("Spindrel", 110, "#FFFFFF", bold=True)]),
                # One touch, said without words (the same picture in every language).
                ui("Studio", anchor=(0.5, 0), size=(72, 72), pos=(0, 90), pivot=(0.5, 0),
                   components=[image("#DDE6F7", "textures/icon_tap.png")]),
            ]),
        ],
    }
    write(os.path.join(ROOT, "assets", "scenes", "Logo.json"), scene)


if __name__ == "__main__":
    main()
