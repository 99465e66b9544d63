"""The two game screens and the result screen (res/csb/)."""

from layout_kit import (WHITE, button, image, node, panel, particle, piano_keys, root, sprite,
                        text)

SCREEN = (1920, 1080)
GAME = "res/image/GVgameLayerImage/"
STAFF = "res/image/staffLayerNew/"
PARTICLES = "res/animation/lizi_animation/gamelayer/"
TIMELINE = {"frameRate": 60, "timelines": {"animation1": [0, 59]}}
# "animation1" pulses a glow over the key bed, so the screen breathes while it waits.
GLOW_FRAMES = [{"frame": 0, "opacity": 255}, {"frame": 30, "opacity": 120},
               {"frame": 59, "opacity": 255}]


def key_glow(y):
    return sprite("Sprite_glow", (960, y), GAME + "gamelayer_glow.png", (1920, 60),
                  frames=GLOW_FRAMES)


def words(english, chinese, english_text):
    return english_text if english else chinese


def icon(name, x, picture_folder, picture, children=(), size=(100, 100), **extra):
    return button(name, (x, 60), size, picture_folder + picture + ".png",
                  picture_folder + picture + "_touch.png", children=children, **extra)


def progress(x, bar_width=620):
    """The elapsed-time bar, its marker particle, the clock and the time text."""
    bar_size = (bar_width, 24)
    return [
        sprite("Timeloadingbar", (x, 60), GAME + "gamelayer_progress.png", bar_size,
               [particle("Particle", (0, bar_size[1] / 2), PARTICLES + "progress.plist")],
               anchor=[0, 0.5]),
        button("Button_clock", (x + bar_width + 100, 60), (100, 100), GAME + "gamelayer_clock.png",
               GAME + "gamelayer_clock.png", children=[
                   sprite("clocklong", (50, 50), GAME + "gamelayer_clocklong.png", (8, 44),
                          anchor=[0.5, 0]),
                   sprite("clockshort", (50, 50), GAME + "gamelayer_clockshort.png", (8, 30),
                          anchor=[0.5, 0]),
               ]),
        text("Text_time", (x + bar_width + 240, 60), "00:00", 44),
    ]


def song_board(with_score, y):
    """The song's name in its pill (the name scrolls through it and is cut at its ends) and, in
    the falling-notes game, the score."""
    pill = (600, 60)
    board = (1000, 84) if with_score else (660, 84)
    board_picture = GAME + "gamelayer_topbg.png" if with_score else STAFF + "stafflayer_topbg.png"
    pill_x = 340 if with_score else board[0] / 2
    name_back = sprite("Sprite_nameBack", (pill_x, 40), GAME + "gamelayer_nameback.png", pill, [
        panel("Panel_nameClip", (0, 0), pill, [
            text("Text_songName", (200, pill[1] / 2), "", 38, anchor=[0, 0.5])], clipping=True)])
    children = [name_back]
    if with_score:
        children.append(text("Text_grade", (820, 40), "0", 52, [255, 214, 90]))
    return sprite("game_bg", (960, y), board_picture, board, children)


def combo_bars(centre=60, width=40):
    """The two combo bars, `centre` pixels in from the screen's sides, with their particles and
    glows."""
    bar = (width, 500)
    glow = GAME + "gamelayer_combo_glow.png"
    left, right = centre, SCREEN[0] - centre
    return [
        panel("Panel_combo_left", (left - width // 2, 260), bar, [
            sprite("Combo_left", (0, 0), GAME + "gamelayer_combo_left.png", bar,
                   anchor=[0, 0])], clipping=True),
        panel("Panel_combo_right", (right - width // 2, 260), bar, [
            sprite("Combo_right", (0, 0), GAME + "gamelayer_combo_right.png", bar,
                   anchor=[0, 0])], clipping=True),
        particle("Particle_move_left", (left, 260), PARTICLES + "comboMove.plist"),
        particle("Particle_move_right", (right, 260), PARTICLES + "comboMove.plist"),
        particle("Particle_combo_left", (left, 780), PARTICLES + "comboBurst.plist"),
        particle("Particle_combo_right", (right, 780), PARTICLES + "comboBurst.plist"),
        sprite("Sprite_combow_left", (left, 510), glow, (min(width, centre) * 2, 540)),
        sprite("Sprite_combow_right", (right, 510), glow, (min(width, centre) * 2, 540)),
    ]


def pause_panel(english, finger_numbers):
    """The panel shown while the game is paused: modes, speeds, restart and end."""
    w = lambda zh, en: words(english, zh, en)

    def wide(name, pos, title):
        return button(name, pos, (260, 100), GAME + "gamelayer_button.png",
                      GAME + "gamelayer_button_touch.png", title, 44, WHITE)

    def round_button(name, x, picture):
        return button(name, (x, 510), (130, 130), GAME + picture + ".png",
                      GAME + picture + "_touch.png")

    # The round toggles stand centred in their row, whichever the game has; the big resume
    # button stands between restart and end.
    toggles = (["Button_showNum"] if finger_numbers else []) + ["Button_loop", "Button_muteObbligato"]
    toggle_x = {name: 960 + (index - (len(toggles) - 1) / 2) * 220 for index, name in enumerate(toggles)}

    midi_speed = sprite("new_Sprite_midibg", (960, 700), GAME + "gamelayer_speedbg.png",
                        (700, 140), [
        button("Button_slow", (90, 70), (110, 110), GAME + "gamelayer_slow.png",
               GAME + "gamelayer_slow_touch.png"),
        button("Button_reset", (230, 70), (110, 110), GAME + "gamelayer_reset.png",
               GAME + "gamelayer_reset_touch.png"),
        text("Text_speed", (420, 70), "100", 56),
        button("Button_acc", (610, 70), (110, 110), GAME + "gamelayer_acc.png",
               GAME + "gamelayer_acc_touch.png"),
    ])
    audio_speed = sprite("new_Sprite_audiobg", (960, 700), GAME + "gamelayer_speedbg.png",
                         (700, 140), [
        wide("Button_slowSpeed", (200, 70), w("慢速", "Slow")),
        wide("Button_normalSpeed", (500, 70), w("原速", "Normal")),
    ], visible=False)
    children = [
        sprite("Sprite_pauseBoard", (960, 560), GAME + "gamelayer_pauseboard.png", (1200, 760)),
        wide("Button_changeMidi", (700, 860), "MIDI"),
        wide("Button_changeAudio", (1220, 860), w("伴奏", "Audio")),
        midi_speed,
        audio_speed,
        round_button("Button_loop", toggle_x["Button_loop"], "gamelayer_loop"),
        button("Button_play", (960, 310), (170, 170), GAME + "gamelayer_resume.png",
               GAME + "gamelayer_resume_touch.png"),
        round_button("Button_muteObbligato", toggle_x["Button_muteObbligato"], "gamelayer_mute"),
        sprite("Sprite_muteObbligato", (toggle_x["Button_muteObbligato"], 510),
               GAME + "gamelayer_mute_disabled.png", (130, 130), visible=False),
        wide("Button_restart", (700, 310), w("重新开始", "Restart")),
        wide("Button_over", (1220, 310), w("结束", "End")),
    ]
    if finger_numbers:
        children.append(round_button("Button_showNum", toggle_x["Button_showNum"], "gamelayer_fingers"))
    return panel("Panel_midiAndAudio", (0, 0), SCREEN, children, visible=False,
                 backgroundColor=[0, 0, 0], backgroundOpacity=150, touchEnabled=True)


def falling_notes(english):
    top_bar = panel("Panel_button", (0, 960), (1920, 120), [
        icon("Button_play", 80, GAME, "gamelayer_play"),
        # the hand buttons, hidden in audio mode, come last: no gap opens between the others
        icon("Button_metronome", 200, GAME, "gamelayer_metronome"),
        icon("Button_leftAuto", 320, GAME, "gamelayer_lefthand"),
        icon("Button_rightAuto", 440, GAME, "gamelayer_righthand"),
        *progress(700),
    ], backgroundImage=GAME + "gamelayer_topbar.png")
    background = sprite("background_1", (960, 540), GAME + "gamelayer_bg.png", SCREEN, [
        sprite("Sprite_heng", (960, 230), GAME + "gamelayer_line.png", (1920, 8)),
        sprite("Sprite_animation", (960, 300), "res/animation/zhenDonghua/soundkey/soundkey1.png",
               (1920, 160), visible=False),
        key_glow(240),
    ])
    screen = panel("Panel_1", (0, 0), SCREEN, [
        background,
        panel("Panel_note", (0, 0), (1920, 830)),
        panel("Panel_key", (0, 0), (1920, 230), piano_keys(49, 36, (1920, 230), GAME)),
        song_board(True, 910),
        *combo_bars(),
        top_bar,
        pause_panel(english, True),
    ])
    return root(SCREEN, [screen], **TIMELINE)


# The staff game's 88 keys: lower than the falling-notes game's 49, so the two rows of music fit.
KEYS_HEIGHT = 165
# The dark key bed under them (the home page's ink): the sky's grass never shows between keys.
KEY_BED = [62, 58, 99]


def staff_game(english):
    def with_cover(name, x, picture):
        # The cover sprite shows a button as unavailable in the mode that cannot use it.
        return [icon(name, x, STAFF, picture),
                sprite(name.replace("Button_", "Sprite_"), (x, 60), STAFF + picture + "_off.png",
                       (100, 100), visible=False)]

    top_bar = panel("Panel_button", (0, 960), (1920, 120), [
        icon("Button_play", 70, GAME, "gamelayer_play"),
        *with_cover("Button_last", 180, "stafflayer_last"),
        *with_cover("Button_next", 290, "stafflayer_next"),
        *with_cover("Button_loopAB", 400, "stafflayer_loopAandB"),
        *with_cover("Button_muteStaff", 510, "stafflayer_mutestaff"),
        # the hand buttons, hidden in audio mode, come last: no gap opens between the others
        icon("Button_metronome", 620, GAME, "gamelayer_metronome"),
        *with_cover("Button_bantan", 730, "stafflayer_bantan"),
        *with_cover("Button_leftAuto", 840, "stafflayer_lefthand"),
        *with_cover("Button_rightAuto", 950, "stafflayer_righthand"),
        *progress(1020, 560),
    ], backgroundImage=GAME + "gamelayer_topbar.png")
    channels = []
    for number in range(1, 50):
        x = 20 + (number - 1) * 37.4
        channels.append(image("Sprite_channel_%d" % number, (x, 350), STAFF + "channel.png",
                              (36, 700), visible=False))
        channels.append(panel("Channel_%d" % number, (x - 18, 0), (36, 700), visible=False))
    # The two rows of grand staff stand at 500 and 150 in Panel_channel, each row's bass staff
    # 150 below its treble staff: the drawn music reaches from about 70 below the panel's origin
    # (the lower row's bass staff and its low notes) to 600 above it (the upper row's high notes
    # and bar numbers), and from -1 (the brace) to 1810 across. The paper (its picture has 16
    # pixels of shadow at the sides) covers that with a margin of about 14; the combo bars stand
    # in the strips the paper leaves at the screen's sides, and the song board between the
    # paper and the top bar.
    origin = (55, KEYS_HEIGHT + 80)
    paper_bottom, paper_top = KEYS_HEIGHT - 15, 866
    paper = (1872, paper_top - paper_bottom)
    screen = panel("Panel_1", (0, 0), SCREEN, [
        sprite("background_1", (960, 540), STAFF + "stafflayer_bg.png", SCREEN,
               [key_glow(KEYS_HEIGHT + 10)]),
        sprite("Sprite_paper", (960, paper_bottom + paper[1] / 2), STAFF + "stafflayer_paper.png",
               paper),
        panel("Panel_channel", origin, (1850, 700), channels),
        panel("Panel_note", (0, 0), SCREEN),
        panel("Panel_key", (0, 0), (1920, KEYS_HEIGHT), piano_keys(88, 21, (1920, KEYS_HEIGHT), STAFF),
              backgroundColor=KEY_BED, backgroundOpacity=255),
        song_board(False, 912),
        *combo_bars(20, 18),
        top_bar,
        pause_panel(english, False),
    ])
    return root(SCREEN, [screen], **TIMELINE)


def result_screen(english):
    w = lambda zh, en: words(english, zh, en)
    folder = "res/image/GVSIngleGameOverLayer/"
    counts = []
    for row, (name, zh, en) in enumerate([("perfect", "完美", "Perfect"), ("good", "很好", "Good"),
                                          ("bad", "不好", "Bad"), ("miss", "错过", "Miss")]):
        y = 330 - row * 80
        counts.append(text("Label_" + name, (120, y), w(zh, en), 44, anchor=[0, 0.5]))
        counts.append(text("Text_" + name, (420, y), "0", 48, [255, 214, 90]))
    bottom = sprite("Sprite_bottom", (1320, 560), folder + "jiesuan-panel.png", (900, 720), [
        text("Label_rate", (450, 650), w("得分", "Score"), 48),
        text("Text_rate", (450, 570), "0", 80, [255, 214, 90]),
        node("liuwei", (600, 260)),
        *counts,
    ])
    main = panel("Panel_main", (0, 0), SCREEN, [
        image("Image_rate", (560, 600), folder + "jiesuan-f.png", (440, 440)),
        bottom,
        button("Button_back", (100, 990), (120, 120), folder + "jiesuan-back.png",
               folder + "jiesuan-back_touch.png"),
        button("Button_gohome", (1820, 990), (120, 120), folder + "jiesuan-home.png",
               folder + "jiesuan-home_touch.png"),
        button("Button_chooseMusci", (740, 110), (380, 130), folder + "jiesuan-choose.png",
               folder + "jiesuan-choose_touch.png", w("选择歌曲", "Choose music"), 48, WHITE),
        button("Button_restart", (1180, 110), (380, 130), folder + "jiesuan-button.png",
               folder + "jiesuan-button_touch.png", w("再来一次", "Play again"), 48, WHITE),
    ], backgroundImage=folder + "jiesuan-bg.png")
    return root(SCREEN, [main])


def layouts():
    result = {}
    for suffix, english in [("", False), ("_en", True)]:
        result["res/csb/GameLayer%s.csb" % suffix] = falling_notes(english)
        result["res/csb/StaffGameLayer%s.csb" % suffix] = staff_game(english)
        result["res/csb/GVSIngleGameOverLayer%s.csb" % suffix] = result_screen(english)
    return result
