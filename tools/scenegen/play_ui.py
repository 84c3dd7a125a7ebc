"""The play scene's user interface: header, main menu, game-over and continue offer, option
and exit menus, skin and track menus. Reference canvas 720 x 1280.

Texts: the few that the Korean table names are words (English here, Korean on a Korean
system, see localizer()); everything else is an icon, a number or a short word ("LV", "BEST"),
so a Korean screen never looks half translated. Decorations (the motion components) are added in
their own section at the end."""
from scene import node, comp, ui, text, image, button
import play_prog

GM = "Main Camera"  # the object that carries the game manager

ACCENT = "#FFB300"
PANEL = "#1B2A49"  # opaque: no scene line shows through a card
DARK = "#0E1830"
WHITE = "#FFFFFF"
SOFT = "#DDE6F7"


def pill(name, label, op, anchor=(0.5, 0.5), size=(300, 96), pos=(0, 0), color=ACCENT,
         label_color=DARK, label_size=40, active=True, icon=None, extra=None, target=GM, icon_color=WHITE,
         beside=False):
    """A pill button with a text label, or with only an icon when label is None."""
    if label is None:
        s = size[1] * 0.62
        comps = [image(color, "textures/ui_pill.png"), button(target, op, **(extra or {}))]
        return ui(name, anchor, size, pos, components=comps, active=active,
                  children=[ui("Icon", size=(s, s), components=[image(label_color, icon)])])
    kids = [ui("Label", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0),
               components=[text(label, label_size, label_color, bold=True)])]
    if icon and beside:  # a small icon at the left, the label in the room beside it
        s = size[1] * 0.5
        kids = [ui("Label", anchor=(0, 0), anchor_max=(1, 1), size=(-(s + 30), 0), pos=((s + 30) / 2, 0),
                   components=[text(label, label_size, label_color, bold=True)])]
        kids.insert(0, ui("Icon", anchor=(0, 0.5), size=(s, s), pos=(22, 0), pivot=(0, 0.5),
                          components=[image(icon_color, icon)]))
    elif icon:  # an icon at the left, the label over the whole pill
        s = size[1] * 0.62
        kids.insert(0, ui("Icon", anchor=(0, 0.5), size=(s, s), pos=(24, 0), pivot=(0, 0.5),
                          components=[image(icon_color, icon)]))
    comps = [image(color, "textures/ui_pill.png"), button(target, op, **(extra or {}))]
    return ui(name, anchor, size, pos, components=comps, children=kids, active=active)


def round_button(name, op, icon, anchor, pos, size=110, color=PANEL, active=True, children=None, target=GM):
    kids = [ui("Icon", size=(size * 0.6, size * 0.6), components=[image(WHITE, icon)])] + (children or [])
    return ui(name, anchor, (size, size), pos,
              components=[image(color, "textures/ui_circle.png"), button(target, op)], children=kids, active=active)


def header():
    # Shown on the main menu (after the first run) and during a run: the score, and on the
    # main menu the best score and the experience (play_prog).
    return ui("GameMenu", anchor=(0.5, 1), size=(720, 420), pos=(0, 0), pivot=(0.5, 1),
              children=play_prog.header_children())


def coins():
    return ui("Coins", anchor=(1, 1), size=(220, 70), pos=(-24, -24), pivot=(1, 1), children=[
        ui("Back", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[image("#00000055", "textures/ui_pill.png")]),
        ui("Icon", anchor=(0, 0.5), size=(56, 56), pos=(38, 0), pivot=(0.5, 0.5),  # spins about its centre
           components=[image(WHITE, "textures/coin.png")]),
        ui("Count", anchor=(1, 0.5), size=(140, 60), pos=(-16, 0), pivot=(1, 0.5),
           components=[text("0", 40, WHITE, align="MiddleRight", bold=True)]),
    ])


def main_menu():
    upper = ui("UpperMainUi", anchor=(0.5, 1), size=(720, 480), pos=(0, 0), pivot=(0.5, 1),
               children=[play_prog.level_row()])
    # High enough that the title reads on the sky, above the road's far end.
    title = ui("TitleText", anchor=(0.5, 0.5), size=(680, 260), pos=(0, 400), active=False, children=[
        ui("Title", anchor=(0.5, 0.5), size=(680, 160), components=[text("Spindrel", 118, WHITE, bold=True)]),
    ])
    # The ball rests at about 210-265 from the foot of a 9:16 screen (260-330 on a 19.5:9 one,
    # where the start control comes 72 lower): PLAY stands above it and the round buttons below
    # it, so the player sees the ball on the road.
    start = ui("StartBtn", anchor=(0.5, 0), size=(420, 130), pos=(0, 420), pivot=(0.5, 0),
               components=[image(ACCENT, "textures/ui_pill.png"), button(GM, "GameStart")], children=[
        ui("Icon", size=(84, 84), components=[image(DARK, "textures/icon_play.png")]),
    ])
    # The daily run's card, over the road's far end and clear of the screen's middle (a tap there
    # is the field's): the day's best and the time left in the day.
    m = f"Canvas/MainMenu/DailyBtn"
    daily = ui("DailyBtn", anchor=(0.5, 0), size=(420, 110), pos=(0, 684), pivot=(0.5, 0),
               components=[image(PANEL, "textures/ui_pill.png"), button(GM, "DailyStart"),
                           comp("DailyCard", GM=GM, TXT_Best=f"{m}/Best", TXT_Left=f"{m}/Left")], children=[
        ui("Title", anchor=(0.5, 1), size=(400, 44), pos=(0, -10), pivot=(0.5, 1),
           components=[text("DAILY RUN", 34, ACCENT, bold=True)]),
        ui("Best", anchor=(0, 0), size=(210, 40), pos=(26, 12), pivot=(0, 0),
           components=[text("TODAY: NEW RUN", 22, WHITE, align="MiddleLeft", bold=True)]),
        ui("Left", anchor=(1, 0), size=(170, 40), pos=(-26, 12), pivot=(1, 0),
           components=[text("00h 00m LEFT", 22, SOFT, align="MiddleRight")]),
    ])
    row = ui("Buttons", anchor=(0.5, 0), size=(680, 130), pos=(0, 58), pivot=(0.5, 0), children=[
        round_button("SkinBtn", "SkinMenuOpen", "textures/icon_skins.png", (0.5, 0.5), (-280, 0), size=100),
        round_button("TrackBtn", "TrackMenuOpen", "textures/icon_tracks.png", (0.5, 0.5), (-168, 0), size=100),
        *service_buttons(),
        round_button("OptionBtn", "OptionMenuOpen", "textures/icon_options.png", (0.5, 0.5), (168, 0), size=100),
        round_button("ExitBtn", "ExitOpen", "textures/icon_exit.png", (0.5, 0.5), (280, 0), size=100),
    ])
    return ui("MainMenu", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0),
              children=[upper, title, start, daily, row, result_text()])


def tap_guide():
    # The arrow beside the hand flips (PlayGuide) to show that each tap turns the ball.
    return ui("TapGuide", anchor=(0.5, 0.5), size=(680, 260), pos=(0, -260), active=False, children=[
        ui("Hand", anchor=(0.5, 1), size=(150, 150), pos=(-60, 0), pivot=(0.5, 1), components=[image(WHITE, "textures/icon_tap.png")]),
        ui("Arrow", anchor=(0.5, 1), size=(100, 100), pos=(90, -25), pivot=(0.5, 0.5), components=[image(WHITE, "textures/icon_arrow.png")]),
        ui("Label", anchor=(0.5, 0), size=(680, 80), pivot=(0.5, 0), components=[image(PANEL, "textures/ui_pill.png")],
           children=[ui("Text", anchor=(0, 0), anchor_max=(1, 1), size=(-40, 0),
                        components=[text("Tap the screen to change the ball's direction.", 27, WHITE, bold=True)])]),
    ])


# --- Game-over panel: the results card, the continue offer, the skip control ---
# No dim over the field, so the crash and its effect stay in view. The card and the offer form
# one stack; RunFeedback puts it above the crash, or below the ball when the crash is too high
# on the screen for it to fit above. Icons and numbers, as everywhere else.

def results_card():
    def column(name, icon, x, value, value_color):
        return ui(name, anchor=(0.5, 1), size=(190, 120), pos=(x, -16), pivot=(0.5, 1), children=[
            ui("Icon", anchor=(0.5, 1), size=(44, 44), pivot=(0.5, 1), components=[image(value_color, icon)]),
            ui("Value", anchor=(0.5, 0), size=(190, 70), pos=(0, 4), pivot=(0.5, 0),
               components=[text(value, 54, value_color, bold=True)]),
        ])
    return ui("ResultsCard", anchor=(0.5, 1), size=(600, 150), pivot=(0.5, 1),
              components=[image(PANEL, "textures/ui_panel.png")], children=[
        column("Distance", "textures/icon_tracks.png", -195, "0m", WHITE),
        column("Best", "textures/icon_crown.png", 0, "0m", ACCENT),
        column("Coins", "textures/coin.png", 195, "+0", WHITE),
        ui("NewBest", anchor=(0.5, 1), size=(250, 52), pos=(0, 0), pivot=(0.5, 0.5), active=False,
           components=[image(ACCENT, "textures/ui_pill.png")], children=[
            ui("Label", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[text("NEW BEST!", 30, DARK, bold=True)]),
        ]),
    ])


def continue_offer():
    ring = ui("Ring", anchor=(0, 0.5), size=(140, 140), pos=(22, 0), pivot=(0, 0.5), children=[
        ui("Back", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[image("#FFFFFF40", "textures/ring.png")]),
        ui("CircleSlider", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0),
           components=[image(ACCENT, "textures/ring.png", fillMethod="Radial360", fill=1.0)]),
        ui("Seconds", anchor=(0.5, 0.5), size=(100, 80), components=[text("5", 56, WHITE, bold=True)]),
    ])
    label = ui("Label", anchor=(1, 0.5), size=(400, 56), pos=(-14, 44), pivot=(1, 0.5),
               components=[text("CONTINUE", 38, WHITE, bold=True)])
    coin_btn = pill("CoinBtn", "20", "Continue_Coin", anchor=(1, 0.5), pos=(-24, -30), size=(380, 90),
                    icon="textures/coin.png")
    # The video control belongs to the advertising component; it is shown exactly when the
    # balance is below 20 and covers the label and the coin control then: it says so, with the
    # video control under its two lines.
    ad_btn = ui("ContinueAdBtn", anchor=(1, 0.5), size=(410, 170), pos=(-6, 0), active=False,
                components=[image(PANEL, "textures/ui_panel.png"), button(GM, "OnRewardVideoClick_Continue")], children=[
        ui("Heading", anchor=(0.5, 1), size=(400, 44), pos=(0, -8), pivot=(0.5, 1),
           components=[text("NOT ENOUGH COINS", 30, ACCENT, bold=True)]),
        ui("Message", anchor=(0.5, 1), size=(400, 34), pos=(0, -52), pivot=(0.5, 1),
           components=[text("You do not have enough coins", 24, SOFT)]),
        ui("Video", anchor=(0.5, 0), size=(240, 70), pos=(0, 12), pivot=(0.5, 0),
           components=[image("#7C4DFF", "textures/ui_pill.png")], children=[
            ui("Icon", size=(50, 50), components=[image(WHITE, "textures/icon_video.png")]),
        ]),
    ])
    return ui("ContinueMenu", anchor=(0.5, 1), size=(600, 176), pos=(0, -164), pivot=(0.5, 1),
              components=[image(PANEL, "textures/ui_panel.png")], children=[ring, label, coin_btn, ad_btn])


def gameover_menu():
    # Under the score's pill (96-208 from the top) with the NEW BEST badge clear of its figures,
    # and right over the best-score card that the crash shows (214-364), which it covers.
    stack = ui("Stack", anchor=(0.5, 1), size=(600, 340), pos=(0, -214), pivot=(0.5, 1),
               children=[results_card(), continue_offer()])
    # The home icon: the way back to the menu; in the accent colour when no offer is open.
    skip = pill("SkipBtn", None, "Replay", anchor=(0.5, 0), pos=(0, 70), size=(200, 90),
                color="#FFFFFF", icon="textures/icon_home.png", active=False)
    return ui("GameoverMenu", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), active=False, children=[stack, skip])


def results_fields():
    """RunFeedback's references into the game-over panel and the header."""
    g = "Canvas/GameoverMenu"
    k = f"{g}/Stack"
    return dict(TXT_RunScore=f"{k}/ResultsCard/Distance/Value", TXT_RunBest=f"{k}/ResultsCard/Best/Value",
                TXT_RunCoins=f"{k}/ResultsCard/Coins/Value", OBJ_NewBest=f"{k}/ResultsCard/NewBest",
                TXT_Countdown=f"{k}/ContinueMenu/Ring/Seconds", Img_Skip=f"{g}/SkipBtn", Rect_Stack=k,
                OBJ_CoinPopup="Canvas/CoinPopup", OBJ_CoinCounter="Canvas/Coins")


def coin_popup():
    # Laid out from the canvas's bottom-left: RunFeedback puts it over the ball.
    return ui("CoinPopup", anchor=(0, 0), size=(200, 80), pivot=(0.5, 0.5), active=False,
              components=[text("+2", 60, "#F08C00", bold=True)])


def resume_hold():
    """Covers the field after the window comes back during a run, until the player taps."""
    hold = ui("Hold", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), active=False,
              components=[image("#0E1830B0"), comp("Overlay")], children=[
        ui("Card", size=(300, 300), components=[image(PANEL, "textures/ui_circle.png")], children=[
            ui("Play", size=(130, 130), pos=(10, 30), components=[image(ACCENT, "textures/icon_play.png")]),
            ui("Tap", size=(90, 90), pos=(40, -70), components=[image(WHITE, "textures/icon_tap.png")]),
        ]),
    ])
    return ui("Resume", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0),
              components=[comp("ResumeGuard", GM=GM, OBJ_Hold="Canvas/Resume/Hold")], children=[hold])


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
    # Every control says what it does: a caption over each toggle, words beside the icons.
    def caption(name, label, x):
        return ui(name, size=(200, 34), pos=(x, 262), components=[text(label, 28, SOFT, bold=True)])
    return ui("OptionMenu", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), active=False, children=[
        ui("Dim", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[image("#0E1830AA"), comp("Overlay")]),
        ui("Panel", size=(600, 760), components=[image(PANEL, "textures/ui_panel.png")], children=[
            ui("Title", anchor=(0.5, 1), size=(72, 72), pos=(0, -24), pivot=(0.5, 1), components=[image(WHITE, "textures/icon_options.png")]),
            caption("MusicCaption", "MUSIC", -110),
            caption("SoundCaption", "SOUND", 110),
            toggle("BgmBtn", "OptionBGM", "textures/icon_music_on.png", "textures/icon_music_off.png", (-110, 165)),
            toggle("SfxBtn", "OptionSFX", "textures/icon_sfx_on.png", "textures/icon_sfx_off.png", (110, 165)),
            pill("ReviewBtn", "RATE", "GoReview", pos=(-138, 8), size=(262, 100), color=WHITE, label_size=30,
                 icon="textures/icon_star.png", icon_color=DARK, beside=True),
            pill("MoreBtn", "MORE GAMES", "GoCorvella", pos=(138, 8), size=(262, 100), color=WHITE, label_size=21,
                 icon="textures/icon_more.png", icon_color=DARK, beside=True),
            # The scene's scale: the game's choice, or 100 %, 75 %, 50 % of the screen.
            pill("QualityBtn", "AUTO", "OptionQuality", pos=(0, -118), size=(410, 96), color=SOFT),
            pill("CloseBtn", "CLOSE", "OptionMenuClose", pos=(0, -262), size=(260, 96), label_size=34,
                 icon="textures/icon_close.png", icon_color=DARK, beside=True),
        ]),
    ])


def exit_menu():
    # Keeping on playing is the bigger control, so the keyboard's focus starts on it and a
    # stray Enter does not quit.
    return panel("ExitMenu", "Leave the game", [
        ui("Icon", size=(120, 120), pos=(0, 40), components=[image(SOFT, "textures/icon_exit.png")]),
        pill("YesBtn", "LEAVE", "Exit", pos=(-150, -150), size=(220, 90), color=WHITE, label_size=30,
             icon="textures/icon_check.png", icon_color=DARK, beside=True),
        pill("NoBtn", "PLAY ON", "ExitClose", pos=(125, -150), size=(290, 104), label_size=34,
             icon="textures/icon_close.png", icon_color=DARK, beside=True),
    ], size=(600, 520))


def skin_menu():
    return play_prog.skin_menu()


def track_menu():
    return play_prog.track_menu()


def effects():
    return play_prog.effects()


def canvas():
    # Every button clicks with effect 5 on the ball's source (muted with the effects).
    c = node("Canvas", [comp("Canvas", referenceWidth=720, referenceHeight=1280, expand=True, clickSource="Ball",
                             clickClip="audio/sfx_5_click.wav"),
                        localizer(), comp("RunFeedback", GM=GM, **results_fields())], [
        header(), coins(), main_menu(), tap_guide(), *effects(), coin_popup(), gameover_menu(), skin_menu(),
        track_menu(), option_menu(), exit_menu(), player_services(), resume_hold(),
    ])
    decorate(c)
    return c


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
        "TXT_Quality": f"{c}/OptionMenu/Panel/QualityBtn/Label",
        "Rect_Coins": f"{c}/Coins",
        "OBJ_TapGuide": f"{c}/TapGuide",
        "OBJ_GameoverMenu": f"{c}/GameoverMenu",
        "OBJ_ContinueMenu": f"{c}/GameoverMenu/Stack/ContinueMenu",
        "OBJ_ContinueAdBtn": f"{c}/GameoverMenu/Stack/ContinueMenu/ContinueAdBtn",
        "OBJ_SkipBtn": f"{c}/GameoverMenu/SkipBtn",
        "Img_CircleSlider": f"{c}/GameoverMenu/Stack/ContinueMenu/Ring/CircleSlider",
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


# --- Korean texts ---
# Slot i of each array holds the widget whose meaning the Korean table gives for it; the slots
# the table leaves out hold nothing (their widgets show numbers or icons in every language).

MAIN_MENU_TEXT = {
    0: "MainMenu/TitleText/Title",                      # the game's title
    1: "SkinMenu/UpperSkinUi/Title",                    # skins
    5: "GameoverMenu/Stack/ContinueMenu/ContinueAdBtn/Heading",  # not enough coins
    6: "TrackMenu/UpperTrackUi/Card/Caption",           # road
    7: "TrackMenu/SelectBtn/Label",                     # select
    11: "ExitMenu/Panel/Title",                         # leave the game
    12: "GameoverMenu/Stack/ContinueMenu/ContinueAdBtn/Message",  # you do not have enough coins
    13: "TrackMenu/UpperTrackUi/Preview/Text",          # preview
}
PLAY_MENU_TEXT = {
    0: "TapGuide/Label/Text",                           # tap the screen to change the ball's direction
    1: "GameoverMenu/Stack/ContinueMenu/Label",         # continue
}


# Every other word a player reads, with its Korean: on a Korean system no screen is half
# English. (The game's name and the other game's, CORVELLA, stay as they are.)
SV = "PlayerServices"
OTHER_KOREAN = {
    "GameMenu/BestScore/Caption": "최고 기록",                          # BEST
    "GameMenu/BestScore/BestScoreEff/Tag/Text": "신기록!",              # NEW BEST!
    "GameoverMenu/Stack/ResultsCard/NewBest/Label": "신기록!",
    "MainMenu/UpperMainUi/Level/Caption": "레벨",                       # LV
    "PresentImg/Text": "레벨 업!",                                      # LEVEL UP!
    "SkinMenu/Grid/RandomLabel": "랜덤",                                # RANDOM
    "TrackMenu/RandomBtn/Label": "랜덤",
    "OptionMenu/Panel/MusicCaption": "음악",
    "OptionMenu/Panel/SoundCaption": "효과음",
    "OptionMenu/Panel/ReviewBtn/Label": "평가하기",                     # RATE
    "OptionMenu/Panel/MoreBtn/Label": "다른 게임",                      # MORE GAMES
    "OptionMenu/Panel/CloseBtn/Label": "닫기",                          # CLOSE
    "ExitMenu/Panel/YesBtn/Label": "나가기",                            # LEAVE
    "ExitMenu/Panel/NoBtn/Label": "계속하기",                           # PLAY ON
    SV + "/Leaderboard/Panel/Title": "리더보드",
    SV + "/Leaderboard/Panel/Caption": "보고된 최고 기록",
    SV + "/Leaderboard/Panel/Empty": "아직 기록이 없습니다.\n한 판 달리고 다시 오세요!",
    SV + "/Leaderboard/Panel/CloseBtn/Label": "닫기",
    SV + "/Achievements/Panel/Title": "업적",
    SV + "/Achievements/Panel/CloseBtn/Label": "닫기",
    SV + "/RewardVideo/Card/Tagline": "Spindrel 제작진의 새 게임",
    SV + "/RewardVideo/Card/Store/Label": "스토어에서 무료",
    SV + "/RewardVideo/Caption": "끝까지 보면 이어서 달릴 수 있어요",
    SV + "/RewardVideo/CloseBtn/Label": "닫기",
}


def localizer():
    def slots(table, n):
        return ["Canvas/" + table[i] if i in table else None for i in range(n)]
    return comp("LocalizingMnger", MainMenuText=slots(MAIN_MENU_TEXT, 14), PlayMenuText=slots(PLAY_MENU_TEXT, 2),
                OtherText=["Canvas/" + p for p in OTHER_KOREAN], OtherKorean=list(OTHER_KOREAN.values()))


# --- Decorations ---
# Motion components on menu pieces: nothing a player needs to read is covered or moved away.

DECORATIONS = {
    "MainMenu/StartBtn": [comp("Scale", Num_Scale=0.06, Num_speed=0.7)],           # PLAY pulses
    "MainMenu/TitleText/Title": [comp("Rotate", OK_PingPong=True, Num_Z=4, Num_speed=1.6)],  # title swings
    "Coins/Icon": [comp("Rotate", OK_360=True, Num_Y=360, Num_speed=3)],            # the coin spins
    "TapGuide/Hand": [comp("Move", Num_Y=-16, Num_speed=0.4, OK_OutQuart=True)],    # the finger taps
    "TapGuide/Arrow": [comp("PlayGuide")],                                          # the arrow flips
    "GameMenu/BestScore/BestScoreIcon": [comp("Rotate", OK_Hammer=True, Num_Z=360, Num_speed=1)],  # the crown turns in
}
# Start poses that make a swing even about the upright.
START_ROTATION = {"MainMenu/TitleText/Title": (0, 0, -2)}


def find(root, path):
    n = root
    for part in path.split("/"):
        n = next(c for c in n.get("children", []) if c["name"] == part)
    return n


def decorate(canvas_node):
    for path, comps in DECORATIONS.items():
        find(canvas_node, path).setdefault("components", []).extend(comps)
    for path, rot in START_ROTATION.items():
        find(canvas_node, path)["rotation"] = list(rot)


# --- Player services: sign-in text, leaderboard and achievements screens, the rewarded video ---

SERVICES = "Canvas/PlayerServices"  # carries SocialMnger and the screens' components
ROWS = 10  # leaderboard rows


def service_buttons():
    """The main menu's leaderboard and achievements controls."""
    return [
        round_button("LeaderboardBtn", "ShowLeaderBoaderUI", "textures/icon_leaderboard.png", (0.5, 0.5), (-56, 0),
                     size=100, target=SERVICES),
        round_button("AchievementBtn", "ShowAchievementUI", "textures/icon_achievements.png", (0.5, 0.5), (56, 0),
                     size=100, target=SERVICES),
    ]


def result_text():
    # The sign-in line: at the foot of the main menu, on a dark strip so it reads over the pale
    # road, wrapped inside the screen; empty until there is news.
    return ui("ResultBar", anchor=(0.5, 0), size=(720, 54), pos=(0, 0), pivot=(0.5, 0),
              components=[image("#0E1830C8")], children=[
        ui("ResultText", anchor=(0, 0), anchor_max=(1, 1), size=(-40, 0),
           components=[comp("Text", text="", fontSize=19, color=SOFT, alignment="MiddleCenter", bold=False, wrap=True)]),
    ])


def screen_close(component, pos=(0, 0), anchor=(0.5, 0)):
    return pill("CloseBtn", "CLOSE", "Close", anchor=anchor, pos=pos, size=(300, 96),
                extra={"component": component}, target=SERVICES)


def leaderboard_screen():
    rows = []
    for i in range(ROWS):
        y = 250 - i * 62
        rows.append(ui(f"Row{i}", size=(520, 56), pos=(0, y), components=[image("#FFFFFF14", "textures/ui_pill.png")],
                       children=[
            ui("Rank", anchor=(0, 0.5), size=(70, 50), pos=(16, 0), pivot=(0, 0.5),
               components=[text("", 30, ACCENT, align="MiddleLeft", bold=True)]),
            ui("Score", anchor=(0, 0.5), size=(200, 50), pos=(90, 0), pivot=(0, 0.5),
               components=[text("", 32, WHITE, align="MiddleLeft", bold=True)]),
            ui("Date", anchor=(1, 0.5), size=(220, 50), pos=(-20, 0), pivot=(1, 0.5),
               components=[text("", 26, SOFT, align="MiddleRight")]),
        ]))
    panel_kids = [
        ui("Title", anchor=(0.5, 1), size=(600, 100), pivot=(0.5, 1), components=[text("LEADERBOARD", 48, WHITE, bold=True)]),
        ui("Caption", anchor=(0.5, 1), size=(600, 40), pos=(0, -92), pivot=(0.5, 1),
           components=[text("YOUR BEST SCORES AS REPORTED", 26, SOFT, bold=True)]),
        # The player's place on the score server's boards; empty with no server set.
        ui("Online", anchor=(0.5, 1), size=(580, 40), pos=(0, -136), pivot=(0.5, 1),
           components=[text("", 24, ACCENT, bold=True)]),
        *rows,
        ui("Empty", size=(520, 120), pos=(0, 150), active=False,
           components=[text("No runs on the board yet.\nFinish a run and come back!", 30, SOFT)]),
        screen_close("LeaderboardScreen", pos=(0, 30)),
    ]
    return ui("Leaderboard", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), active=False, children=[
        ui("Dim", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[image("#0E1830CC"), comp("Overlay")]),
        ui("Panel", size=(600, 960), components=[image(PANEL, "textures/ui_panel.png")], children=panel_kids),
    ])


def achievement_screen():
    rows = []
    for i in range(3):
        rows.append(ui(f"Row{i}", size=(520, 130), pos=(0, 170 - i * 150), components=[image("#FFFFFF14", "textures/ui_panel.png")],
                       children=[
            ui("Badge", anchor=(0, 0.5), size=(96, 96), pos=(18, 0), pivot=(0, 0.5),
               components=[image("#FFFFFF40", "textures/icon_achievements.png")]),
            ui("Title", anchor=(0, 0.5), size=(380, 50), pos=(132, 22), pivot=(0, 0.5),
               components=[text("", 34, WHITE, align="MiddleLeft", bold=True)]),
            ui("State", anchor=(0, 0.5), size=(380, 40), pos=(132, -26), pivot=(0, 0.5),
               components=[text("", 24, SOFT, align="MiddleLeft")]),
        ]))
    return ui("Achievements", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), active=False, children=[
        ui("Dim", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[image("#0E1830CC"), comp("Overlay")]),
        ui("Panel", size=(600, 760), components=[image(PANEL, "textures/ui_panel.png")], children=[
            ui("Title", anchor=(0.5, 1), size=(600, 110), pivot=(0.5, 1), components=[text("ACHIEVEMENTS", 48, WHITE, bold=True)]),
            *rows,
            screen_close("AchievementScreen", pos=(0, 30)),
        ]),
    ])


def reward_video():
    # A promo of the maker's other game, drawn by the game while the "video" plays.
    card = ui("Card", size=(600, 820), pos=(0, 20), components=[image("#2A1B5E", "textures/ui_panel.png")], children=[
        ui("Spinner", size=(360, 360), pos=(0, 150), components=[image("#FFB30080", "textures/ring.png")]),
        ui("Bounce", size=(130, 130), pos=(0, 100), components=[image("#FF5C8A", "textures/ui_circle.png")]),
        ui("Title", anchor=(0.5, 0), size=(600, 110), pos=(0, 240), pivot=(0.5, 0),
           components=[text("CORVELLA", 92, WHITE, bold=True)]),
        ui("Tagline", anchor=(0.5, 0), size=(560, 60), pos=(0, 180), pivot=(0.5, 0),
           components=[text("from the makers of Spindrel", 32, SOFT)]),
        ui("Store", anchor=(0.5, 0), size=(380, 90), pos=(0, 60), pivot=(0.5, 0),
           components=[image(ACCENT, "textures/ui_pill.png")], children=[
            ui("Label", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[text("FREE ON THE STORE", 34, DARK, bold=True)]),
        ]),
    ])
    countdown = ui("Countdown", anchor=(1, 1), size=(96, 96), pos=(-30, -30), pivot=(1, 1),
                   components=[image("#00000088", "textures/ui_circle.png")], children=[
        ui("Seconds", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[text("5", 44, WHITE, bold=True)]),
    ])
    close = pill("CloseBtn", "CLOSE", "Close", anchor=(0, 1), pos=(30, -30), size=(200, 80), color="#FFFFFFDD",
                 label_size=32, active=False, extra={"component": "RewardVideoScreen"}, target=SERVICES)
    for c in close["components"]:
        if c["type"] == "LayoutBox":
            c["pivot"] = [0, 1]
    caption = ui("Caption", anchor=(0.5, 0), size=(680, 50), pos=(0, 110), pivot=(0.5, 0),
                 components=[text("Watch to the end to continue your run", 28, SOFT)])
    bar = ui("Progress", anchor=(0.5, 0), size=(600, 14), pos=(0, 70), pivot=(0.5, 0),
             components=[image("#FFFFFF30", "textures/ui_pill.png")], children=[
        ui("Fill", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0),
           components=[image(ACCENT, "textures/ui_pill.png", fillMethod="Horizontal", fill=0.0)]),
    ])
    return ui("RewardVideo", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), active=False, children=[
        ui("Back", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[image("#0B0F1E"), comp("Overlay")]),
        card, countdown, caption, bar, close,
    ])


def player_services():
    """Always active: SocialMnger and the components that show the services' screens."""
    v = f"{SERVICES}/RewardVideo"
    rows = range(ROWS)
    lb = f"{SERVICES}/Leaderboard/Panel"
    ach = f"{SERVICES}/Achievements/Panel"
    return ui("PlayerServices", anchor=(0, 0), anchor_max=(1, 1), size=(0, 0), components=[
        comp("SocialMnger", GM=GM, result_text="Canvas/MainMenu/ResultBar/ResultText"),
        comp("LeaderboardScreen", OBJ_Screen=f"{SERVICES}/Leaderboard",
             TXT_Rank=[f"{lb}/Row{i}/Rank" for i in rows], TXT_Score=[f"{lb}/Row{i}/Score" for i in rows],
             TXT_Date=[f"{lb}/Row{i}/Date" for i in rows], OBJ_Empty=f"{lb}/Empty", TXT_Online=f"{lb}/Online"),
        comp("AchievementScreen", OBJ_Screen=f"{SERVICES}/Achievements",
             TXT_Title=[f"{ach}/Row{i}/Title" for i in range(3)], TXT_State=[f"{ach}/Row{i}/State" for i in range(3)],
             Img_Badge=[f"{ach}/Row{i}/Badge" for i in range(3)]),
        comp("RewardVideoScreen", OBJ_Screen=v, TXT_Countdown=f"{v}/Countdown/Seconds", OBJ_CloseBtn=f"{v}/CloseBtn",
             Img_Progress=f"{v}/Progress/Fill", OBJ_Spinner=f"{v}/Card/Spinner", OBJ_Bounce=f"{v}/Card/Bounce"),
    ], children=[leaderboard_screen(), achievement_screen(), reward_video()])
