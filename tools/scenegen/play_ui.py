"""The play scene's user interface: header, main menu, game-over and continue offer, option
and exit menus, skin and track menus. Reference canvas 720 x 1280."""
from scene import node, comp, ui, text, image, button
import play_prog

GM = "Main Camera"  # the object that carries the game manager

ACCENT = "#FFB300"
PANEL = "#1B2A49E6"
DARK = "#0E1830"
WHITE = "#FFFFFF"
SOFT = "#DDE6F7"


def pill(name, label, op, anchor=(0.5, 0.5), size=(300, 96), pos=(0, 0), color=ACCENT,
         label_color=DARK, label_size=40, active=True, icon=None, extra=None):
    kids = [ui("Label", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0),
               components=[text(label, label_size, label_color, bold=True)])]
    if icon:  # an icon at the left, the label beside it
        s = size[1] * 0.62
        kids.insert(0, ui("Icon", anchor=(0, 0.5), size=(s, s), pos=(24, 0), pivot=(0, 0.5),
                          components=[image(WHITE, icon)]))
    comps = [image(color, "textures/ui_pill.png"), button(GM, op, **(extra or {}))]
    return ui(name, anchor, size, pos, components=comps, children=kids, active=active)


def round_button(name, op, icon, anchor, pos, size=110, color=PANEL, active=True, children=None):
    kids = [ui("Icon", size=(size * 0.6, size * 0.6), components=[image(WHITE, icon)])] + (children or [])
    return ui(name, anchor, (size, size), pos,
              components=[image(color, "textures/ui_circle.png"), button(GM, op)], children=kids, active=active)


def header():
    # Shown on the main menu (after the first run) and during a run: the score, and on the
    # main menu the best score and the experience (play_prog).
    return ui("GameMenu", anchor=(0.5, 1), size=(720, 420), pos=(0, 0), pivot=(0.5, 1),
              children=play_prog.header_children())


def coins():
    return ui("Coins", anchor=(1, 1), size=(220, 70), pos=(-24, -24), pivot=(1, 1), children=[
        ui("Back", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[image("#00000055", "textures/ui_pill.png")]),
        ui("Icon", anchor=(0, 0.5), size=(56, 56), pos=(10, 0), pivot=(0, 0.5),
           components=[image(WHITE, "textures/coin.png")]),
        ui("Count", anchor=(1, 0.5), size=(140, 60), pos=(-16, 0), pivot=(1, 0.5),
           components=[text("0", 40, WHITE, align="MiddleRight", bold=True)]),
    ])


def main_menu():
    upper = ui("UpperMainUi", anchor=(0.5, 1), size=(720, 480), pos=(0, 0), pivot=(0.5, 1),
               children=[play_prog.level_row()])
    title = ui("TitleText", anchor=(0.5, 0.5), size=(680, 260), pos=(0, 330), active=False, children=[
        ui("Title", anchor=(0.5, 1), size=(680, 160), pivot=(0.5, 1), components=[text("SPINDREL", 118, WHITE, bold=True)]),
        ui("Tagline", anchor=(0.5, 0), size=(680, 60), pivot=(0.5, 0), components=[text("tap · bounce · survive", 36, SOFT)]),
    ])
    start = ui("StartBtn", anchor=(0.5, 0), size=(420, 130), pos=(0, 330), pivot=(0.5, 0),
               components=[image(ACCENT, "textures/ui_pill.png"), button(GM, "GameStart")], children=[
        ui("Label", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[text("PLAY", 64, DARK, bold=True)]),
    ])
    row = ui("Buttons", anchor=(0.5, 0), size=(680, 130), pos=(0, 150), pivot=(0.5, 0), children=[
        round_button("SkinBtn", "SkinMenuOpen", "textures/icon_skins.png", (0.5, 0.5), (-240, 0)),
        round_button("TrackBtn", "TrackMenuOpen", "textures/icon_tracks.png", (0.5, 0.5), (-80, 0)),
        round_button("OptionBtn", "OptionMenuOpen", "textures/icon_options.png", (0.5, 0.5), (80, 0)),
        round_button("ExitBtn", "ExitOpen", "textures/icon_exit.png", (0.5, 0.5), (240, 0)),
    ])
    return ui("MainMenu", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), children=[upper, title, start, row])


def tap_guide():
    return ui("TapGuide", anchor=(0.5, 0.5), size=(360, 260), pos=(0, -260), active=False, children=[
        ui("Hand", anchor=(0.5, 1), size=(150, 150), pivot=(0.5, 1), components=[image(WHITE, "textures/icon_tap.png")]),
        ui("Label", anchor=(0.5, 0), size=(360, 80), pivot=(0.5, 0), components=[image(PANEL, "textures/ui_pill.png")],
           children=[ui("Text", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0),
                        components=[text("TAP TO TURN", 40, WHITE, bold=True)])]),
    ])


def gameover_menu():
    ring = ui("Ring", anchor=(0.5, 0.5), size=(260, 260), pos=(0, 120), children=[
        ui("Back", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[image("#FFFFFF33", "textures/ring.png")]),
        ui("CircleSlider", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0),
           components=[image(ACCENT, "textures/ring.png", fillMethod="Radial360", fill=1.0)]),
        ui("Label", anchor=(0.5, 0.5), size=(240, 80), components=[text("CONTINUE?", 34, WHITE, bold=True)]),
    ])
    coin_btn = pill("CoinBtn", "20", "Continue_Coin", pos=(0, -110), size=(360, 110), icon="textures/coin.png")
    # The video control belongs to the advertising component, which does not exist yet; it is
    # shown exactly when the balance is below 20 and covers the coin control then.
    ad_btn = ui("ContinueAdBtn", anchor=(0.5, 0.5), size=(360, 110), pos=(0, -110), active=False,
                components=[image("#7C4DFF", "textures/ui_pill.png"), comp("Overlay")], children=[
        ui("Label", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[text("WATCH VIDEO", 40, WHITE, bold=True)]),
    ])
    cont = ui("ContinueMenu", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), children=[ring, coin_btn, ad_btn])
    skip = pill("SkipBtn", "SKIP", "Replay", anchor=(0.5, 0), pos=(0, 160), size=(260, 90),
                color="#FFFFFF", label_size=36, active=False)
    return ui("GameoverMenu", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), active=False, children=[
        ui("Dim", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[image("#0E183066")]),
        cont, skip,
    ])


def toggle(name, op, on_icon, off_icon, pos):
    return ui(name, anchor=(0.5, 0.5), size=(150, 150), pos=pos,
              components=[image(WHITE, "textures/ui_circle.png"), button(GM, op)], children=[
        ui("On", size=(96, 96), components=[image(DARK, on_icon)]),
        ui("Off", size=(96, 96), components=[image("#8A93A6", off_icon)], active=False),
    ])


def panel(name, title, children, size=(600, 720)):
    return ui(name, anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), active=False, children=[
        ui("Dim", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[image("#0E1830AA"), comp("Overlay")]),
        ui("Panel", size=size, components=[image(PANEL, "textures/ui_panel.png")], children=[
            ui("Title", anchor=(0.5, 1), size=(size[0], 110), pivot=(0.5, 1), components=[text(title, 48, WHITE, bold=True)]),
        ] + children),
    ])


def option_menu():
    return ui("OptionMenu", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), active=False, children=[
        ui("Dim", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[image("#0E1830AA"), comp("Overlay")]),
        ui("Panel", size=(600, 760), components=[image(PANEL, "textures/ui_panel.png")], children=[
            ui("Title", anchor=(0.5, 1), size=(600, 110), pivot=(0.5, 1), components=[text("OPTIONS", 48, WHITE, bold=True)]),
            toggle("BgmBtn", "OptionBGM", "textures/icon_music_on.png", "textures/icon_music_off.png", (-110, 150)),
            toggle("SfxBtn", "OptionSFX", "textures/icon_sfx_on.png", "textures/icon_sfx_off.png", (110, 150)),
            pill("ReviewBtn", "RATE US", "GoReview", pos=(0, -40), size=(420, 96), color=WHITE, label_size=36),
            pill("MoreBtn", "MORE GAMES", "GoCorvella", pos=(0, -160), size=(420, 96), color=WHITE, label_size=36),
            pill("CloseBtn", "CLOSE", "OptionMenuClose", pos=(0, -290), size=(300, 96)),
        ]),
    ])


def exit_menu():
    return panel("ExitMenu", "QUIT?", [
        ui("Question", size=(520, 160), pos=(0, 80), components=[text("Leave the road for now?", 38, SOFT)]),
        pill("YesBtn", "QUIT", "Exit", pos=(-130, -150), size=(230, 96), color=WHITE, label_size=36),
        pill("NoBtn", "STAY", "ExitClose", pos=(130, -150), size=(230, 96)),
    ], size=(600, 520))


def skin_menu():
    return play_prog.skin_menu()


def track_menu():
    return play_prog.track_menu()


def effects():
    return play_prog.effects()


def canvas():
    return node("Canvas", [comp("Canvas", referenceWidth=720, referenceHeight=1280)], [
        header(), coins(), main_menu(), tap_guide(), *effects(), gameover_menu(), skin_menu(), track_menu(),
        option_menu(), exit_menu(),
    ])


def manager_fields():
    """The game manager's references into the UI."""
    c = "Canvas"
    return {
        "OBJ_SoundIMG": [f"{c}/OptionMenu/Panel/BgmBtn/On", f"{c}/OptionMenu/Panel/BgmBtn/Off",
                         f"{c}/OptionMenu/Panel/SfxBtn/On", f"{c}/OptionMenu/Panel/SfxBtn/Off"],
        "OBJ_MainMenu": f"{c}/MainMenu",
        "OBJ_GameMenu": f"{c}/GameMenu",
        "OBJ_TitleText": f"{c}/MainMenu/TitleText",
        "TXT_Coins": f"{c}/Coins/Count",
        "Rect_Coins": f"{c}/Coins",
        "OBJ_TapGuide": f"{c}/TapGuide",
        "OBJ_GameoverMenu": f"{c}/GameoverMenu",
        "OBJ_ContinueMenu": f"{c}/GameoverMenu/ContinueMenu",
        "OBJ_ContinueAdBtn": f"{c}/GameoverMenu/ContinueMenu/ContinueAdBtn",
        "OBJ_SkipBtn": f"{c}/GameoverMenu/SkipBtn",
        "Img_CircleSlider": f"{c}/GameoverMenu/ContinueMenu/Ring/CircleSlider",
        "OBJ_OptionMenu": f"{c}/OptionMenu",
        "OBJ_ExitMenu": f"{c}/ExitMenu",
        "OBJ_SkinMenu": f"{c}/SkinMenu",
        "OBJ_TrackMenu": f"{c}/TrackMenu",
        "Rect_UpperMainUi": f"{c}/MainMenu/UpperMainUi",
        "Rect_UpperSkinUi": f"{c}/SkinMenu/UpperSkinUi",
        "Rect_UpperTrackUi": f"{c}/TrackMenu/UpperTrackUi",
        "Rect_StartBtn": f"{c}/MainMenu/StartBtn",
        **play_prog.manager_fields(),
    }
