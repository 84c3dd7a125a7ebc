"""Progression in the play scene: the 20 track materials, the 36 ball skins, the reward coins
under the present effect, and the screens that show them: the top cards and the level row of
the main menu, the level-up picture and effects, the track menu and the skin menu.
make_play.py and play_ui.py call in here; the game manager's references into these objects
come from manager_fields() and camera_children()."""
import json
import os

from scene import node, comp, ui, text, image, button

GM = "Main Camera"
TRACKS = 20
SKINS = 36

ACCENT = "#FFB300"
PANEL = "#1B2A49"  # opaque: no scene line shows through a card
DARK = "#0E1830"
WHITE = "#FFFFFF"
SOFT = "#DDE6F7"
LIGHT = "#FFFFFF"   # light cards: the game's black texts read on them over any sky
INK = "#000000"
CAPTION = "#55607A"
# The plates behind the texts a count colours: black and white both read on this orange.
COUNT_PLATE = "#D9480F"

# Skins with a finish of their own (kept in step with tools/gen_textures/Looks.cpp).
METAL = {24, 25, 26}
GLASS = {27, 28}
POLISHED = {22}


# --- Materials ---

def track_materials():
    return {"materials/track_%02d.json" % i: {"color": WHITE, "texture": "textures/track_%02d.png" % i,
                                               "tiling": [1, 7], "lit": True} for i in range(TRACKS)}


def skin_materials():
    out = {}
    for i in range(SKINS):
        m = {"color": WHITE, "texture": "textures/skin_%02d.png" % i, "lit": True, "_Specular": 0.15}
        if i in METAL:
            m["_Specular"] = 0.9
        if i in POLISHED:
            m["_Specular"] = 0.6
        if i in GLASS:
            m.update({"color": "#FFFFFFB0", "transparent": True, "_Specular": 1.0})
        out["materials/skin_%02d.json" % i] = m
    return out


def write_materials(assets_root):
    for path, content in {**track_materials(), **skin_materials()}.items():
        full = os.path.join(assets_root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            json.dump(content, f)
            f.write("\n")


def track_material_paths():
    return ["materials/track_%02d.json" % i for i in range(TRACKS)]


# --- The ball's skins ---

def skin_name(i):
    return "Skin_%d" % i


def skin_node(i, diameter):
    return node(skin_name(i), [comp("MeshRenderer", mesh="Sphere", material="materials/skin_%02d.json" % i,
                                    segments=32, rings=16)], scale=[diameter] * 3)


def dress_ball(objects):
    """Skin 0 stays on the ball as the scene loads it; the others wait on the shelf, which sits
    at the ball's rest pose so a skin keeps its place when it moves onto the ball."""
    ball = next(o for o in objects if o["name"] == "Ball")
    shelf = next(o for o in objects if o["name"] == "SkinsList")
    old = next(c for c in ball["children"] if c["name"] == skin_name(0))
    diameter = old["scale"][0]
    ball["children"] = [c for c in ball["children"] if c["name"] != skin_name(0)] + [skin_node(0, diameter)]
    shelf["children"] = [skin_node(i, diameter) for i in range(1, SKINS)]
    control = next(c for c in ball["components"] if c["type"] == "BallControl")
    control["Skins"] = ["Ball/" + skin_name(0)] + ["SkinsList/" + skin_name(i) for i in range(1, SKINS)]
    control["OBJ_CurrentBall"] = "Ball/" + skin_name(0)


# --- Reward coins (children of the main camera, in its view space: +z ahead, +x right) ---
# The coins start below the middle of the view, 4 units ahead, and fly to the point that lies
# under the coin counter's icon (top right of a 720 x 1280 screen): about 2.4 units, a second
# and a half at their 1.5-2.0 units a second. The last coin starts well after the others, so
# it arrives last whatever speeds were drawn, and switches the effect off.

COIN_DEPTH = 4.0
COIN_TARGET = (0.556, 2.097, COIN_DEPTH)
REWARD_COINS = [  # (x, y, burst x, burst y per frame, start delay)
    (-0.45, -0.35, -0.010, 0.006, 0.0),
    (0.45, -0.35, 0.010, 0.006, 0.1),
    (-0.2, -0.7, -0.006, -0.008, 0.2),
    (0.2, -0.7, 0.006, -0.008, 0.3),
    (0.0, -0.25, 0.0, 0.012, 1.8),
]
BONUS_COINS = 2


def camera_children():
    coins = []
    for i, (x, y, bx, by, delay) in enumerate(REWARD_COINS):
        path = "Main Camera/PresentEff/RewardCoin%d" % i
        coins.append(node("RewardCoin%d" % i, [
            comp("SpriteRenderer", texture="textures/coin.png", size=[0.32, 0.32]),
            comp("AudioSource", clip="audio/sfx_6_reward_coin.wav", volume=0.7),
            comp("CoinMoving", GM=GM, AS=path, target="Main Camera/CoinTarget", Num_X=bx, Num_Y=by,
                 StartTimer=delay, Num_BonusCoin=BONUS_COINS, OK_LastCoin=(i == len(REWARD_COINS) - 1)),
        ], position=(x, y, COIN_DEPTH)))
    sparkle = node("Sparkle", [comp("ParticleEffect", count=40, speed=[1.0, 2.5], lifetime=[0.6, 1.2],
                                    size=[0.05, 0.12], endSize=0.0, startColor=[1, 0.9, 0.4, 1],
                                    endColor=[1, 0.7, 0.2, 0], spread=180, additive=True)],
                   position=(0, -0.4, COIN_DEPTH))
    return [
        node("PresentEff", children=[sparkle] + coins, active=False),
        node("CoinTarget", position=COIN_TARGET),
    ]


# --- Main menu: the top cards (in the header) and the level row ---

def header_children():
    """The header's content, in drawing order: the score card (the run's score reads on it over
    any sky), the best score with its card and the experience text, and the score text last.
    PresentEff2 darkens both cards while a count or a celebration turns the texts white."""
    # PresentEff2 lights the score and the experience line (the texts a count turns white);
    # BestScoreEff lights the best score while the celebration turns it white.
    glow = lambda name, size, pos: ui(name, anchor=(0.5, 1), size=size, pos=pos, pivot=(0.5, 1), children=[
        ui("Glow", anchor=(0, 0), anchor_max=(1, 1), size=(14, 14), pos=(-7, -7), components=[image("#FFD23FCC", "textures/ui_pill.png")]),
        ui("Plate", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[image(COUNT_PLATE, "textures/ui_pill.png")]),
    ])
    best = ui("BestScore", anchor=(0.5, 1), size=(420, 150), pos=(0, -214), pivot=(0.5, 1), children=[
        ui("Card", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[image(LIGHT, "textures/ui_panel.png")]),
        ui("PresentEff2", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), active=False, children=[
            glow("ScoreGlow", (330, 112), (0, 118)),
            glow("ExpGlow", (260, 46), (0, -100)),
        ]),
        ui("BestScoreEff", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), active=False, children=[
            ui("Glow", anchor=(0, 0), anchor_max=(1, 1), size=(14, 14), pos=(-7, -7), components=[image("#FFB300DD", "textures/ui_panel.png")]),
            ui("Plate", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[image("#1B2A49F5", "textures/ui_panel.png")]),
            ui("Tag", anchor=(1, 1), size=(190, 46), pos=(24, 14), pivot=(1, 0.5), components=[image(ACCENT, "textures/ui_pill.png")],
               children=[ui("Text", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[text("NEW BEST!", 28, DARK, bold=True)])]),
        ]),
        ui("BestScoreIcon", anchor=(0, 0.5), size=(60, 60), pos=(26, 6), pivot=(0, 0.5), active=False,
           components=[image(ACCENT, "textures/icon_crown.png")]),
        ui("Caption", anchor=(0.5, 1), size=(400, 36), pos=(0, -10), pivot=(0.5, 1), components=[text("BEST", 28, CAPTION, bold=True)]),
        ui("Value", anchor=(0.5, 1), size=(400, 62), pos=(0, -42), pivot=(0.5, 1), components=[text("0m", 54, INK, bold=True)]),
        ui("Exp", anchor=(0.5, 0), size=(400, 40), pos=(0, 8), pivot=(0.5, 0), components=[text("0 / 20", 30, INK, bold=True)]),
    ])
    return [
        ui("ScoreCard", anchor=(0.5, 1), size=(330, 112), pos=(0, -96), pivot=(0.5, 1),
           components=[image(LIGHT, "textures/ui_pill.png")]),
        best,
        ui("Score", anchor=(0.5, 1), size=(330, 112), pos=(0, -96), pivot=(0.5, 1),
           components=[text("0m", 84, INK, bold=True)]),
    ]


def level_row():
    """The level badge and the experience bar, under the best-score card."""
    return ui("Level", anchor=(0.5, 1), size=(460, 76), pos=(0, -380), pivot=(0.5, 1), children=[
        ui("Back", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[image(PANEL, "textures/ui_pill.png")]),
        ui("Caption", anchor=(0, 0.5), size=(62, 40), pos=(20, 0), pivot=(0, 0.5), components=[text("LV", 28, SOFT, align="MiddleLeft", bold=True)]),
        ui("Badge", anchor=(0, 0.5), size=(64, 64), pos=(84, 0), pivot=(0, 0.5), components=[image(ACCENT, "textures/ui_circle.png")],
           children=[ui("LevelText", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[text("0", 32, DARK, bold=True)])]),
        ui("ExpBar", anchor=(1, 0.5), size=(278, 24), pos=(-26, 0), pivot=(1, 0.5),
           components=[comp("ProgressBar", backgroundColor="#FFFFFF40", fillColor=ACCENT, max=20, value=0)]),
    ])


def effects():
    """Canvas-level pictures of the level flow, drawn over the menus; the touch lock last of all
    but the option and exit menus, so it swallows every tap on the main menu."""
    return [
        ui("PresentImg", anchor=(0.5, 0.5), size=(540, 170), pos=(0, 10), active=False,
           components=[image(ACCENT, "textures/ui_pill.png")], children=[
            ui("Text", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[text("LEVEL UP!", 76, DARK, bold=True)]),
        ]),
        # Keeps the menu from being pressed during a count; taps still reach the play field.
        ui("TouchLockImg", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), active=False,
           components=[image("#0E183018"), comp("Overlay", blocksPlayField=False)]),
    ]


# --- Track menu ---

def round_icon_button(name, op, icon, anchor, pos, size=120, color=PANEL, active=True):
    return ui(name, anchor, (size, size), pos, active=active,
              components=[image(color, "textures/ui_circle.png"), button(GM, op)],
              children=[ui("Icon", size=(size * 0.55, size * 0.55), components=[image(WHITE, icon)])])


def mark(name, active):
    """A check badge on the corner of a control."""
    return ui(name, anchor=(1, 1), size=(56, 56), pos=(8, 8), pivot=(1, 1), active=active,
              components=[image("#2FB36B", "textures/ui_circle.png")],
              children=[ui("Icon", size=(36, 36), components=[image(WHITE, "textures/icon_check.png")])])


def labelled_pill(name, label, op, pos, icon, children):
    return ui(name, anchor=(0.5, 0), size=(300, 100), pos=pos, pivot=(0.5, 0),
              components=[image(WHITE, "textures/ui_pill.png"), button(GM, op)], children=[
        ui("Icon", anchor=(0, 0.5), size=(46, 46), pos=(28, 0), pivot=(0, 0.5), components=[image(DARK, icon)]),
        ui("Label", anchor=(0, 0), anchor_max=(1, 1), size=(-96, 0), pos=(80, 0), components=[text(label, 34, DARK, bold=True)]),
    ] + children)


def track_menu():
    """Over the cylinder and the sky of the viewed track: the number on a dark card at the top,
    browse arrows at the sides, select and random at the bottom, each with its mark."""
    upper = ui("UpperTrackUi", anchor=(0.5, 1), size=(720, 260), pos=(0, -110), pivot=(0.5, 1), children=[
        ui("Card", anchor=(0.5, 1), size=(420, 236), pivot=(0.5, 1), components=[image(PANEL, "textures/ui_panel.png")], children=[
            ui("Caption", anchor=(0.5, 1), size=(400, 44), pos=(0, -16), pivot=(0.5, 1), components=[text("ROAD", 32, SOFT, bold=True)]),
            ui("Number", anchor=(0.5, 0.5), size=(400, 110), pos=(0, 0), components=[text("1", 100, WHITE, bold=True)]),
            ui("Count", anchor=(0.5, 0), size=(400, 40), pos=(0, 14), pivot=(0.5, 0), components=[text("20/20", 28, ACCENT, bold=True)]),
        ]),
        # What the cylinder and the sky show is a preview until the track is selected.
        ui("Preview", anchor=(0.5, 0), size=(240, 50), pos=(0, -6), pivot=(0.5, 0.5), components=[image(ACCENT, "textures/ui_pill.png")],
           children=[ui("Text", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[text("PREVIEW", 28, DARK, bold=True)])]),
    ])
    return ui("TrackMenu", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), active=False, children=[
        upper,
        round_icon_button("TrackSelectBtnL", "TrackBtnL", "textures/icon_arrow_left.png", (0, 0.5), (80, 40)),
        round_icon_button("TrackSelectBtnR", "TrackBtnR", "textures/icon_arrow_right.png", (1, 0.5), (-80, 40)),
        labelled_pill("SelectBtn", "SELECT", "TrackSelect", (-155, 290), "textures/icon_check.png",
                      [mark("TrackSelectIMG", True)]),
        labelled_pill("RandomBtn", "RANDOM", "TrackRandomSelect", (155, 290), "textures/icon_shuffle.png",
                      [mark("TrackRandomIMG", False)]),
        ui("CloseBtn", anchor=(0.5, 0), size=(300, 96), pos=(0, 150), pivot=(0.5, 0),
           components=[image(ACCENT, "textures/ui_pill.png"), button(GM, "TrackMenuClose")],
           children=[ui("Icon", size=(60, 60), components=[image(DARK, "textures/icon_close.png")])]),
    ])


# --- Skin menu ---
# A 6 x 6 grid shows every skin at once; the random button sits in the same grid box under it,
# so the selection mark moves between slots and the button by position alone.

CELL = 104
GRID_TOP = 330


def slot_pos(i):
    col, row = i % 6, i // 6
    return ((col - 2.5) * CELL, GRID_TOP - CELL / 2 - row * CELL)


RANDOM_POS = (0, GRID_TOP - 6 * CELL - 70)


def skin_slot(i):
    path = "Canvas/SkinMenu/Grid/Slot%02d" % i
    extra = {"OK_SpecialSkin": True} if i == 0 else {}
    return ui("Slot%02d" % i, size=(CELL - 6, CELL - 6), pos=slot_pos(i), components=[
        image("#FFFFFF1F", "textures/ui_circle.png"),
        button(path, "SelectSkin", component="SkinSelect"),
        comp("SkinSelect", GM=GM, Num_Skin=i, **extra),
    ], children=[ui("Ball", size=(CELL - 14, CELL - 14), components=[image(WHITE, "textures/skin_preview_%02d.png" % i)])])


def skin_menu():
    grid = ui("Grid", size=(6 * CELL, 6 * CELL + 200), pos=(0, 40), children=[skin_slot(i) for i in range(SKINS)] + [
        ui("RandomBTN", size=(CELL - 6, CELL - 6), pos=RANDOM_POS,
           components=[image(ACCENT, "textures/ui_circle.png"), button(GM, "SelectRandomSkin")],
           children=[ui("Icon", size=(56, 56), components=[image(DARK, "textures/icon_shuffle.png")])]),
        ui("RandomLabel", size=(200, 50), pos=(RANDOM_POS[0] + 160, RANDOM_POS[1]),
           components=[text("RANDOM", 34, WHITE, align="MiddleLeft", bold=True)]),
        ui("SkinSelect", size=(CELL + 4, CELL + 4), pos=slot_pos(0), components=[image(ACCENT, "textures/ring.png")]),
    ])
    upper = ui("UpperSkinUi", anchor=(0.5, 1), size=(720, 260), pos=(0, 0), pivot=(0.5, 1), children=[
        ui("Title", anchor=(0.5, 1), size=(400, 80), pos=(-120, -120), pivot=(0.5, 1), components=[text("SKINS", 60, WHITE, bold=True)]),
        ui("Count", anchor=(0.5, 1), size=(200, 50), pos=(150, -136), pivot=(0.5, 1), components=[image(PANEL, "textures/ui_pill.png")],
           children=[ui("Text", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[text("", 30, ACCENT, bold=True)])]),
    ])
    return ui("SkinMenu", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), active=False, children=[
        ui("Dim", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[image("#0E1830"), comp("Overlay")]),
        upper, grid,
        ui("CloseBtn", anchor=(0.5, 0), size=(300, 96), pos=(0, 70), pivot=(0.5, 0),
           components=[image(ACCENT, "textures/ui_pill.png"), button(GM, "SkinMenuClose")],
           children=[ui("Icon", size=(60, 60), components=[image(DARK, "textures/icon_close.png")])]),
    ])


# --- The game manager's references ---

def manager_fields():
    c = "Canvas"
    return {
        "UserLevelSlider": f"{c}/MainMenu/UpperMainUi/Level/ExpBar",
        "Txt_UserLevel": f"{c}/MainMenu/UpperMainUi/Level/Badge/LevelText",
        "Txt_UserExp": f"{c}/GameMenu/BestScore/Exp",
        "OBJ_TouchLockImg": f"{c}/TouchLockImg",
        "OBJ_PresentImg": f"{c}/PresentImg",
        "OBJ_PresentEff": "Main Camera/PresentEff",
        "OBJ_PresentEff2": f"{c}/GameMenu/BestScore/PresentEff2",
        "OBJ_BestScoreEff": f"{c}/GameMenu/BestScore/BestScoreEff",
        "OBJ_BestScoreIcon": f"{c}/GameMenu/BestScore/BestScoreIcon",
        "OBJ_BestScore": f"{c}/GameMenu/BestScore",
        "TXT_BestScore": f"{c}/GameMenu/BestScore/Value",
        "TXT_Score": f"{c}/GameMenu/Score",
        "Mat_Cylinder": track_material_paths(),
        "Txt_CurrentTrack": f"{c}/TrackMenu/UpperTrackUi/Card/Number",
        "Txt_UnlockAllTrck": f"{c}/TrackMenu/UpperTrackUi/Card/Count",
        "OBJ_TrackSelectBtnR": f"{c}/TrackMenu/TrackSelectBtnR",
        "OBJ_TrackSelectBtnL": f"{c}/TrackMenu/TrackSelectBtnL",
        "OBJ_TrackSelectIMG": f"{c}/TrackMenu/SelectBtn/TrackSelectIMG",
        "OBJ_TrackRandomIMG": f"{c}/TrackMenu/RandomBtn/TrackRandomIMG",
        "OBJ_Skins": [f"{c}/SkinMenu/Grid/Slot%02d" % i for i in range(SKINS)],
        "OBJ_SkinSelect": f"{c}/SkinMenu/Grid/SkinSelect",
        "OBJ_RandomBTN": f"{c}/SkinMenu/Grid/RandomBTN",
        "Txt_UnlockSkin": f"{c}/SkinMenu/UpperSkinUi/Count/Text",
    }
