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
            node("Main Camera", [comp("SceneMoveLogo", CoinObj="Coin")], position=(0, 0, -10)),
            # The coin of the logo: it drops from 0.5 above this height and settles.
            node("Coin", position=(0, 0.9, 2), rotation=(90, 0, 0), scale=(0.9, 0.12, 0.9)),
            node("Canvas", [comp("Canvas", referenceWidth=720, referenceHeight=1280)], [
                ui("Backdrop", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[image("#1B2A49")]),
                ui("Name", size=(680, 160), pos=(0, -140), components=[text("SPINDREL", 110, "#FFFFFF", bold=True)]),
                ui("Studio", anchor=(0.5, 0), size=(680, 60), pos=(0, 90), pivot=(0.5, 0),
                   components=[text("a one-touch game", 32, "#DDE6F7")]),
            ]),
        ],
    }
    write(os.path.join(ROOT, "assets", "scenes", "Logo.json"), scene)


if __name__ == "__main__":
    main()
