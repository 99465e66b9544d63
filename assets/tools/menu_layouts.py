"""The menus: home page, mode choice, course and free-play lists, their items, and the
short message popup (res/csb/)."""

from layout_kit import WHITE, button, image, list_view, panel, root, sprite, text

SCREEN = (1920, 1080)
PUBLIC = "res/public/"
BROWN = [171, 68, 0]
MUSIC_LIST_SCALE = 1.5


def words(english, chinese, english_text):
    return english_text if english else chinese


def back_button():
    return button("Button_back", (110, 990), (130, 130), PUBLIC + "back.png",
                  PUBLIC + "back_touch.png")


def home_page(english):
    folder = "res/image/GVHomePageLayer/"
    # The title alone across the top; the logo stays a small badge at its left, the mascot
    # sings on the rays' centre and Start stands clear of the keys along the bottom.
    title = sprite("Sprite_title", (960, 900), folder + words(english, "title.png", "title_en.png"),
                   (820, 230), frames=[{"frame": 0, "scale": 1}, {"frame": 5, "scale": 1.03},
                                       {"frame": 9, "scale": 1}])
    main = panel("Panel_main", (0, 0), SCREEN, [
        title,
        button("Button_start", (960, 262), (420, 140), folder + "start.png",
               folder + "start_touch.png", words(english, "开始", "Start"), 64, WHITE),
        back_button(),
    ], backgroundImage=folder + "homepage_bg.png")
    # The page plays frames 0 to 9 in a loop.
    return root(SCREEN, [main], frameRate=10, timelines={"animation1": [0, 9]})


def mode_choice():
    folder = "res/image/GVSelectModelLayer/"
    main = panel("Panel_main", (0, 0), SCREEN, [
        text("Text_title", (960, 990), "选择模式  Choose a mode", 60),
        back_button(),
    ], backgroundImage=folder + "selectmodel_bg.png")
    return root(SCREEN, [main])


def song_lists(english, with_titles):
    """The course list and the free-play list: tabs, the book list and the song list."""
    w = lambda zh, en: words(english, zh, en)
    folder = "res/image/GVCourseMusicLayer/"

    def tab(name, x, title):
        return button(name, (x, 990), (300, 110), folder + "tab.png", folder + "tab_touch.png",
                      title, 48, WHITE)

    # The songs and lessons fill the board right of the books: their items are laid out in
    # item units (a song bar 701 wide) and the list shows them half as large again.
    board_children = [
        panel("Panel_list", (60, 40), (300, 760), [
            list_view("ListView_book", (0, 0), (300, 760), scrollBar=False)]),
        list_view("ListView_music", (420, 40), (880, 466), scale=MUSIC_LIST_SCALE),
    ]
    if with_titles:
        board_children += [
            sprite("Sprite_title_course", (1080, 800), folder + w("title_course.png",
                                                                  "title_course_en.png"),
                   (500, 70)),
            sprite("Sprite_title_music", (1080, 800), folder + w("title_music.png",
                                                                 "title_music_en.png"),
                   (500, 70), visible=False),
        ]
    main = panel("Panel_main", (0, 0), SCREEN, [
        sprite("Sprite_bg", (960, 470), folder + "list_bg.png", (1800, 860), board_children),
        back_button(),
        tab("Button_initiation", 560, w("启蒙", "Initiation")),
        tab("Button_teach", 960, w("教学", "Teach")),
        tab("Button_level", 1360, w("考级", "Level")),
    ], backgroundImage=folder + "course_bg.png")
    return root(SCREEN, [main])


def lesson_item():
    folder = "res/image/item/"
    size = (828, 73)
    return root(size, [panel("Panel_main", (0, 0), size, [
        text("Text_num", (40, 36), "第1课", 26, BROWN, anchor=[0, 0.5]),
        text("Text_progress", (788, 36), "未完成", 26, BROWN, anchor=[1, 0.5]),
    ], backgroundImage=folder + "lesson_bg.png")])


def book_item():
    folder = "res/image/item/"
    size = (270, 82)
    return root(size, [panel("Panel_main", (0, 0), size, [
        # The item takes the touch, so that the book list hears the choice; the list marks
        # the chosen book's button.
        button("Button_book", (135, 41), size, folder + "book.png", folder + "book_touch.png",
               "第1册", 36, BROWN, touchEnabled=False),
    ])])


def song_item(english, course):
    """A song of a list: its name bar in "Panel_top", which clips, and below the panel the
    game and listen buttons. Collapsed, the list shows the panel only; expanded, the panel
    stops clipping and the item grows to show the buttons."""
    w = lambda zh, en: words(english, zh, en)
    folder = "res/image/item/"
    size = (701, 130)
    bar = (701, 60)

    def wide(name, x, title):
        return button(name, (x, -35), (190, 60), folder + "song_button.png",
                      folder + "song_button_touch.png", title, 24, WHITE)

    top = [
        image("Image_nameBar", (350.5, 30), folder + "song_bar.png", bar),
        panel("Panel_name", (20, 0), (300, 60), [
            text("musicName", (0, 30), "", 24, BROWN, anchor=[0, 0.5])], clipping=True),
        button("Button_download", (660, 30), (60, 60), "res/other/xiazai.png",
               "res/other/xiazaizhong.png"),
        wide("Button_listen", 130, w("试听", "Listen")),
        wide("Button_easy", 360, w("瀑布流", "Notes")),
        wide("Button_diff", 590, w("五线谱", "Staff")),
    ]
    if course:
        top.append(text("comepelete", (540, 30), w("未完成", "Unfinished"), 24, BROWN))
    else:
        stars = [image("Image_%d" % number, (25 + (number - 1) * 50, 25),
                       PUBLIC + "startLevel/selectMusci_empty_Star.png", (44, 44))
                 for number in range(1, 6)]
        top.append(panel("Panel_star", (340, 5), (250, 50), stars))
    return root(size, [panel("Panel_main", (0, 0), size, [
        panel("Panel_top", (0, 70), bar, top, clipping=True)])])


def message_popup():
    main = panel("Panel_Main", (0, 0), SCREEN, [
        sprite("Sprite_back", (960, 540), PUBLIC + "message_bg.png", (900, 140)),
        text("Text_1", (960, 540), "", 48),
    ])
    return root(SCREEN, [main])


def layouts():
    result = {
        "res/csb/GVSelectModelLayer.csb": mode_choice(),
        "res/csb/GVshowMessageLayer.csb": message_popup(),
        "res/csb/item/GVCourseItem.csb": lesson_item(),
        "res/csb/item/GVCourseMusicBookItem.csb": book_item(),
        "res/csb/item/GVselectMusicBookItem.csb": book_item(),
    }
    for suffix, english in [("", False), ("_en", True)]:
        result["res/csb/GVHomePageLayer%s.csb" % suffix] = home_page(english)
        result["res/csb/GVCourseMusicLayer%s.csb" % suffix] = song_lists(english, True)
        result["res/csb/GVselectMusicLayer%s.csb" % suffix] = song_lists(english, False)
        result["res/csb/item/GVCourseMusicItem%s.csb" % suffix] = song_item(english, True)
        result["res/csb/item/GVselectMusicItem%s.csb" % suffix] = song_item(english, False)
    return result
