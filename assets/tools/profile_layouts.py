"""The child profile pages: child choice and its cards, add and edit forms, picture
editor, information card."""

import math

from layout_kit import (BROWN, WHITE, button, checkbox, hint, image, panel, region, ring,
                        root, scroll_view, sprite, text)
from signin_layouts import (BACK_SIZE, LOGIN, SCREEN, back_button, backdrop, board, title_text,
                            words)

ADD = LOGIN + "addUser/"


def user_select(english):
    w = lambda zh, en: words(english, zh, en)
    # The view is four cards wide (the page's pitch of 464, a 40-unit margin at each end) and
    # centred on the board, so three children and the add card fill it evenly.
    height = 1500
    notebook = board(LOGIN + "userSelect/notebook.png", [
        title_text(height, w("选择孩子", "Choose a child")),
        back_button(height, [ring("tab0", BACK_SIZE)]),
        scroll_view("userView", ((2440 - 4 * 464) / 2, 300), (4 * 464, 770), "horizontal",
                    bounce=True),
    ], size=(2440, height))
    return root(SCREEN, [backdrop([notebook])])


def user_card(english):
    """One child's card; the page places its origin in the scroll view. Pictures come at 280
    pixels and the page shows them at 1.92, so the card's face is laid out at twice its size
    and shown at half: a picture fills the card's top, seen through a round window as the
    forms show pictures. The name's ground is shown at 1.6 its size, so a child reads the
    name (the page's 40 becomes 64 units) while the page's 180-unit name panel stays."""
    folder = LOGIN + "userSelect/"
    background = image("background", (0, 40), folder + "card.png", (840, 1200), [
        sprite("head", (420, 790), folder + "defaultHead.png", (300, 300)),
        sprite("headWindow", (420, 790), folder + "headWindow.png", (560, 560)),
        image("nameground", (420, 250), folder + "nameground.png", (240, 80), [
            panel("Panel", (30, 0), (180, 80), clipping=True),
        ], scale=3.2),
        ring("tab1", (840, 1200), margin=40),
    ], scale=0.5)
    check = button("check", (0, -320), (300, 100), folder + "checkUp.png", folder + "checkDown.png",
                   words(english, "查看", "Details"), 44, WHITE, [ring("tab2", (300, 100))])
    return root((420, 770), [background, check])


def add_card():
    folder = LOGIN + "userSelect/"
    return root((420, 770), [
        button("button", (0, 40), (420, 600), folder + "addCard.png", folder + "addCardDown.png",
               children=[ring("tab1", (420, 600))]),
    ])


def date_line(name, x, width, field, field_hint, click_region):
    size = (width, 140)
    return image(name, (x, 120), ADD + "dateLine.png", size, [
        hint(field, (40, 70), field_hint, 50),
        region(click_region, (0, 0), size),
        sprite("lineWrong", (width / 2, 70), LOGIN + "userRegister/lineWrong.png",
               (width + 30, 170), visible=False),
        ring("lineTab", size),
    ])


def child_form(english, editing):
    """The add-child form, or with `editing` the edit-child form (no code row)."""
    w = lambda zh, en: words(english, zh, en)
    sex_folder = ADD if not english else LOGIN + "addUserEn/"
    # Without the code row the edit form's board is shorter by that row; what stands above the
    # row moves down with the board's top.
    height = 1650 if editing else 2000
    drop = 2000 - height
    if editing:
        # The child's picture comes at 588 units (280 pixels at 2.1): the button is laid out
        # for it and shown at 0.62, as large on screen as the add form's. A window in the
        # board's colour rounds the square picture off inside the ring; the shade darkens the
        # bottom of the same circle, and a new picture (420 units) lies on a sky mat.
        side, scale = 640, 0.62
        head_children = [
            sprite("head", (side / 2, side / 2), ADD + "head.png", (480, 480)),
            sprite("headWindow", (side / 2, side / 2), ADD + "headWindow.png", (side, side)),
            sprite("shade", (side / 2, side * 0.14), ADD + "shade.png", (side, side * 0.28)),
        ]
        head_pictures = (ADD + "headMat.png", ADD + "headMat.png")
        notebook = LOGIN + "editUser/notebook.png"
    else:
        # The add form shows a picture at 420 units: the button is laid out at 900 and shown at
        # 0.44, so that the default picture and a new one fit inside its ring.
        side, scale = 900, 0.44
        head_children = [sprite("head", (side / 2, side / 2), ADD + "head.png", (480, 480))]
        head_pictures = (ADD + "headFrame.png", ADD + "headFrame.png")
        notebook = ADD + "notebook.png"
    head_children.append(ring("tab1", (side, side), margin=36))
    # The name's label stands before its line; the field takes the line's left end (the
    # edit form's at half its own width), so the line is an area inside the white pill.
    pill = (1400, 140)
    pill_centre = (1100, 560)
    name_size = (pill[0] - 80, pill[1])
    name_x = pill_centre[0] - name_size[0] / 2
    info = panel("infoName", (320, 700 - drop), (1800, 650), [
        text("nameLabel", (40, 560), w("姓名", "Name"), 56, BROWN, anchor=[0, 0.5]),
        image("nameLine", pill_centre, LOGIN + "userRegister/inputLine.png", pill),
        panel("line1", (name_x, pill_centre[1] - pill[1] / 2), name_size, [
            hint("name", (0, 70), w("请输入孩子的名字", "Child's name"), 56),
            region("NameClickRegion", (-40, 0), pill),
            sprite("lineWrong1", (name_size[0] / 2, 70), LOGIN + "userRegister/lineWrong.png",
                   (pill[0] + 40, 180), visible=False),
            ring("tab2", pill, at=(name_size[0] / 2, 70)),
        ]),
        text("sexLabel", (40, 380), w("性别", "Sex"), 56, BROWN, anchor=[0, 0.5]),
        region("MaleClickRegion", (420, 310), (500, 140), [
            text("maleText", (400, 70), w("男", "Boy"), 56, BROWN)]),
        region("FemaleClickRegion", (1020, 310), (500, 140), [
            text("femaleText", (400, 70), w("女", "Girl"), 56, BROWN)]),
        checkbox("manCheckBox", (500, 380), (80, 80), [
            sprite("man", (170, 40), sex_folder + "manBig.png", (120, 120)),
            button("manButton", (120, 40), (260, 140)),
        ], selected=True),
        checkbox("womanCheckBox", (1100, 380), (80, 80), [
            sprite("woman", (170, 40), sex_folder + "womanSmall.png", (120, 120)),
            button("womanButton", (120, 40), (260, 140)),
        ]),
        ring("tab3", (1800, 150), at=(900, 380)),
        panel("DatePanel", (0, 0), (1800, 240), [
            text("birthLabel", (40, 120), w("生日", "Birthday"), 56, BROWN, anchor=[0, 0.5]),
            date_line("line2Year", 560, 360, "year", w("年", "YYYY"), "YearClickRegion"),
            date_line("line2Month", 1000, 240, "month", w("月", "MM"), "MonthClickRegion"),
            date_line("line2Day", 1380, 240, "day", w("日", "DD"), "DayClickRegion"),
        ]),
    ])
    children = [
        title_text(height, w("编辑资料", "Edit profile") if editing else w("添加孩子", "Add a child")),
        button("headBtn", (1220, 1510 - drop), (side, side), *head_pictures,
               children=head_children, scale=scale),
        info,
    ]
    if not editing:
        code_size = (1100, 140)
        children.append(panel("yanzhengma", (320, 430), (1800, 160), [
            image("line3", (550, 80), LOGIN + "userRegister/inputLine.png", code_size, [
                hint("message", (40, 70), w("验证码", "Code"), 56, areaSize=[600, 80]),
                region("VerifyClickRegion", (0, 0), code_size),
                sprite("lineWrong3", (550, 70), LOGIN + "userRegister/lineWrong.png",
                       (1140, 180), visible=False),
                ring("tab5", code_size),
            ]),
            button("messageBtn", (1500, 80), (520, 140), ADD + "messageUp.png",
                   ADD + "messageDown.png", w("获取验证码", "Get code"), 52, WHITE,
                   [ring("tab6", (520, 140))]),
        ]))
    back_tab, add_tab = ("tab5", "tab6") if editing else ("tab7", "tab8")
    children += [
        button("back", (820, 220), (560, 150), LOGIN + "buttonUp.png", LOGIN + "buttonDown.png",
               w("返回", "Back"), 60, WHITE, [ring(back_tab, (560, 150))]),
        button("add", (1620, 220), (560, 150), LOGIN + "loginUp.png", LOGIN + "loginDown.png",
               w("保存", "Save") if editing else w("添加", "Add"), 60, WHITE,
               [ring(add_tab, (560, 150))]),
    ]
    return root(SCREEN, [backdrop([board(notebook, children, size=(2440, height))])])


def picture_editor(english):
    w = lambda zh, en: words(english, zh, en)
    folder = LOGIN + "uploadHeadPortrait/"
    notebook = board(folder + "notebook.png", [
        title_text(2000, w("裁剪头像", "Crop the picture")),
        panel("blackgroundsmall", (1220, 1000), (1400, 1300), anchor=[0.5, 0.5],
              backgroundColor=[0, 0, 0], backgroundOpacity=255),
        button("back", (820, 180), (560, 150), LOGIN + "buttonUp.png", LOGIN + "buttonDown.png",
               w("返回", "Back"), 60, WHITE, [ring("tab1", (560, 150))]),
        button("add", (1620, 180), (560, 150), LOGIN + "loginUp.png", LOGIN + "loginDown.png",
               w("确定", "Done"), 60, WHITE, [ring("tab2", (560, 150))]),
    ], size=(2440, 2000))
    return root(SCREEN, [backdrop([notebook])])


def ability_names(english, centre, radius):
    """The six abilities named at the corners of the chart, as the card turns it: correction on
    top, then clockwise combo, rhythm, synchronisation, accuracy and expression."""
    names = [("纠错", "Correction"), ("连击", "Combo"), ("节奏", "Rhythm"), ("同步", "Sync"),
             ("准确", "Accuracy"), ("表现", "Expression")]
    labels = []
    for index, (chinese, english_name) in enumerate(names):
        angle = math.radians(90 - 60 * index)
        at = (centre[0] + radius * math.cos(angle), centre[1] + radius * math.sin(angle))
        labels.append(text("abilityName%d" % index, at, words(english, chinese, english_name), 48,
                           BROWN))
    return labels


def child_card(english):
    w = lambda zh, en: words(english, zh, en)
    folder = LOGIN + "getInfo/"
    # A picture of 280 pixels is shown at 1.71 (479 units) in the card's top. The board is
    # tall enough for the title and back button to stand above the picture's card.
    height = 1750
    # The card puts the picture just off the middle of its ground (2 left, 4 up), so the ground
    # is the picture's round window; the name, class and texts hang below it on the card.
    window = 500
    centre = (window / 2 - 2, window / 2 + 4)
    card_ground = image("cardground", (700, 820), folder + "headground.png", (1000, 1100))
    head_ground = panel("headground", (702, 1086), (window, window), [
        sprite("headprotrait", centre, LOGIN + "userSelect/defaultHead.png", (200, 200)),
        sprite("headWindow", centre, LOGIN + "userSelect/headWindow.png", (window, window)),
        image("nameground", (centre[0], -56), folder + "nameground.png", (500, 90), [
            panel("PanelName", (155, 5), (190, 80), clipping=True)]),
        image("classground", (centre[0], -166), folder + "nameground.png", (500, 90), [
            panel("PanelClass", (145, 5), (210, 80), clipping=True)]),
        panel("info", (-152, -476), (800, 220), [
            text("sexualDistinction", (200, 110), w("男", "male"), 56, BROWN),
            text("age", (600, 110), w("8岁", "8 years old"), 56, BROWN),
        ]),
    ], anchor=[0.5, 0.5])
    notebook = board(folder + "notebook.png", [
        title_text(height, w("孩子信息", "Child information")),
        back_button(height, [ring("tab1", BACK_SIZE)]),
        card_ground,
        head_ground,
        sprite("sixpowerBackground", (1750, 820), folder + "sixpower.png", (800, 800)),
        *ability_names(english, (1750, 820), 470),
        button("edit", (1750, 220), (500, 140), LOGIN + "loginUp.png", LOGIN + "loginDown.png",
               w("编辑", "Edit"), 60, WHITE, [ring("tab2", (500, 140))]),
    ], size=(2440, height))
    return root(SCREEN, [backdrop([notebook])])


def layouts():
    result = {"passport/AddAccount.csb": add_card()}
    for suffix, english in [("", False), ("En", True)]:
        result["passport/UserSelect%s.csb" % suffix] = user_select(english)
        result["passport/UserAccount%s.csb" % suffix] = user_card(english)
        result["passport/AddUser%s.csb" % suffix] = child_form(english, False)
        result["passport/EditUser%s.csb" % suffix] = child_form(english, True)
        result["passport/UploadHeadPortrait%s.csb" % suffix] = picture_editor(english)
        result["passport/GetInfo%s.csb" % suffix] = child_card(english)
    return result
