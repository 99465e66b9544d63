"""The sign-in pages: login, first-run boot page, registration, agreement, password reset."""

from layout_kit import (BROWN, WHITE, button, checkbox, hint, image, list_view, panel, ring,
                        root, scroll_view, sprite, text)

SCREEN = (1920, 1080)
LOGIN = "passport/image/login/"
COUNTRY = LOGIN + "login/"
BOARD_SIZE = (2440, 1900)  # drawn at 0.485, centred by the pages
TITLE_SIZE = 100  # a board's title reads larger than its field labels (60)
BACK_SIZE = (170, 170)  # the boards' back buttons are round, as on every other page
# The board pictures leave room above the paper for the binder rings: a title this far below
# the picture's top stands on the paper below the rings and the seam.
TITLE_DROP = 240


def title_text(board_height, string):
    """A board's title, below the binder rings on its top edge."""
    return text("title", (1220, board_height - TITLE_DROP), string, TITLE_SIZE, BROWN)


def back_button(board_height, children=()):
    """The board's round back button in its top left corner, clear of the binder rings."""
    return button("back", (230, board_height - TITLE_DROP), BACK_SIZE, LOGIN + "backUp.png",
                  LOGIN + "backDown.png", children=children)


def backdrop(children):
    return panel("Panel", (0, 0), SCREEN, children, backgroundImage=LOGIN + "ground.png",
                 touchEnabled=True)


def board(picture, children, size=BOARD_SIZE):
    return image("openNotebook", (SCREEN[0] / 2, SCREEN[1] / 2), picture, size, children)


def words(english, chinese, english_text):
    return english_text if english else chinese


def login_page(english):
    w = lambda zh, en: words(english, zh, en)
    row_size = (1900, 170)

    def field_row(name, y, hint_name, hint_text, mark, touch, tab):
        return image(name, (1220, y), LOGIN + "inputLine.png", row_size, [
            hint(hint_name, (100, 85), hint_text, 60),
            sprite(mark, (950, 85), LOGIN + "wrongLight.png", (1940, 200), visible=False),
            button(touch, (950, 85), row_size),
            ring(tab, row_size),
        ])

    language_text = text("languageText", (380, 75), w("中文", "English"), 60, BROWN, [
        button("arrowButton", (360, 40), (80, 80), COUNTRY + "arrowDownUp.png",
               COUNTRY + "arrowDownDown.png"),
        ring("tab2", (420, 80)),
    ], areaSize=[420, 80], hAlign="left")
    language_list = image("languageBase2", (450, -240), COUNTRY + "languageList/listBase.png",
                          (900, 340), [
        button("ChineseButton", (450, 250), (800, 120), visible=False),
        button("EnglishButton", (450, 90), (800, 120), visible=False),
        list_view("languageListView", (50, 20), (800, 300)),
    ], visible=False)
    server_list = image("countryBase2", (750, 900), COUNTRY + "serverList.png", (900, 460), [
        button("ChineseServer", (450, 380), (820, 120), COUNTRY + "serverUp.png",
               COUNTRY + "serverDown.png", w("中国", "China"), 56, BROWN),
        button("AustralianServer", (450, 230), (820, 120), COUNTRY + "serverUp.png",
               COUNTRY + "serverDown.png", w("澳大利亚", "Australia"), 56, BROWN),
        button("MalaysianServer", (450, 80), (820, 120), COUNTRY + "serverUp.png",
               COUNTRY + "serverDown.png", w("马来西亚", "Malaysia"), 56, BROWN),
    ], visible=False, zOrder=5)
    notebook = image("notebook", (960, 540), LOGIN + "notebook.png", (2440, 1700), [
        sprite("logo", (1220, 1480), LOGIN + "logo.png", (700, 260)),
        button("TeacherButton", (800, 1000), (500, 120), LOGIN + "modeUp.png",
               LOGIN + "modeDown.png", children=[text("TeacherLabel", (250, 60),
                                                       w("老师", "Teacher"), 50, BROWN)],
               visible=False),
        button("StudentButton", (1640, 1000), (500, 120), LOGIN + "modeUp.png",
               LOGIN + "modeDown.png", children=[text("StudentLabel", (250, 60),
                                                       w("学生", "Student"), 50, BROWN)],
               visible=False),
        sprite("ModeTab", (1220, 1000), LOGIN + "tab.png", (1400, 160), visible=False),
        panel("countryBase1", (170, 1075), (900, 150), [
            button("countryButton", (450, 75), (860, 130), COUNTRY + "chinaUp.png",
                   COUNTRY + "chinaDown.png", children=[ring("tab1", (860, 130))]),
        ]),
        panel("languageBase1", (1370, 1075), (900, 150), [
            button("LanguageTouchButton", (450, 75), (900, 150)),
            language_text,
            language_list,
        ], zOrder=5),
        server_list,
        field_row("accountFoundation", 880, "Text_PhoneNumber",
                  w("请输入手机号或邮箱", "Phone number or e-mail"), "wrongLight",
                  "AccountTouchButton", "tab3"),
        field_row("passwordFoundation", 650, "Text_Password", w("请输入密码", "Password"),
                  "wrongLight1", "PasswordTouchButton", "tab4"),
        checkbox("rememberCheckBox", (330, 470), (80, 80), [
            text("rememberPassword", (310, 40), w("记住密码", "Remember me"), 50, BROWN,
                 [ring("tab5", (440, 70))], areaSize=[440, 70], hAlign="left"),
            button("rememberPasswordTouchButton", (300, 40), (540, 100)),
        ]),
        button("forgetPassword", (2000, 470), (520, 90), title=w("忘记密码?", "Forgot password?"),
               font_size=50, title_color=BROWN, children=[
                   button("ForgetPasswordTouchButton", (260, 45), (520, 90)),
                   ring("tab6", (520, 90)),
               ]),
        button("login", (1220, 260), (700, 150), LOGIN + "loginUp.png", LOGIN + "loginDown.png",
               w("登录", "Login"), 70, WHITE, [ring("tab8", (700, 150))]),
        button("register", (1960, 260), (520, 100), title=w("注册新账号", "Register"),
               font_size=50, title_color=BROWN, children=[ring("tab7", (520, 100))]),
    ])
    return root(SCREEN, [backdrop([notebook])])


def boot_page():
    folder = "passport/image/bootPage/"
    return root(SCREEN, [
        panel("Panel", (0, 0), SCREEN, backgroundColor=[0, 0, 0], backgroundOpacity=150,
              touchEnabled=True),
        sprite("server", (960, 540), folder + "server.png", SCREEN),
        sprite("language", (960, 540), folder + "language.png", SCREEN),
    ])


def form_row(name, y, label, label_text, mark, tab, width=1800, x=1220, visible=True):
    """An input row of an account form: its label opens the field, its mark flags it."""
    size = (width, 150)
    return image(name, (x, y), LOGIN + "userRegister/inputLine.png", size, [
        text(label, (width / 2, 75), label_text, 60, BROWN, touchEnabled=True,
             areaSize=[width - 80, 120], hAlign="left", vAlign="center"),
        sprite(mark, (width / 2, 75), LOGIN + "userRegister/lineWrong.png",
               (width + 40, 190), visible=False),
        ring(tab, size),
    ], visible=visible)


def password_rule_panel(english):
    """English pages show the password rule picture in "panelPoint", at twice its size so
    that the rule reads as large as the hints; it starts where the hints start (the page puts
    it 30 units into the panel) and, being no wider than the panel, stands still."""
    return [panel("panelPoint", (-60, 0), (380, 40), clipping=True, scale=2.0)] if english else []


def password_hint(english, x, y, chinese):
    """The password field's placeholder: the rule itself, as text in Chinese and as the rule
    picture in English (the picture is the placeholder, so no second word stands beside it)."""
    return hint("point2", (x, y), words(english, chinese, ""), 60, password_rule_panel(english),
                areaSize=[500, 80])


def code_button(english, y, tab):
    return button("message", (1850, y), (560, 150), LOGIN + "addUser/messageUp.png",
                  LOGIN + "addUser/messageDown.png", words(english, "获取验证码", "Get code"), 56,
                  WHITE, [ring(tab, (560, 150))])


def register_page(english, overseas):
    w = lambda zh, en: words(english, zh, en)
    # Rows from the top; without the e-mail row (China server) the other rows move up.
    ys = [1500, 1310, 1120, 930, 740] if overseas else [1480, 1480, 1270, 1060, 850]
    agree_y = 580 if overseas else 660
    buttons_y = 380 if overseas else 440
    hint_x = 760
    account_hint = w("用户名(可选)", "User name (optional)") if overseas else \
        w("手机号或邮箱", "Phone number or e-mail")
    points = [
        hint("point0", (hint_x, ys[0]), w("请输入邮箱", "Your e-mail"), 60, visible=overseas),
        hint("point1", (hint_x, ys[1]), account_hint, 60),
        password_hint(english, hint_x, ys[2], "8-24位字母和数字"),
        hint("point3", (hint_x, ys[3]), w("再次输入密码", "Password again"), 60),
        hint("point4", (hint_x, ys[4]), w("验证码", "Code"), 60),
    ]
    notebook = board(LOGIN + "userRegister/notebook.png", [
        title_text(BOARD_SIZE[1], w("注册账号", "Create an account")),
        form_row("line0", ys[0], "Mail", w("邮箱", "E-mail"), "lineWrong0", "tab0",
                 visible=overseas),
        form_row("line1", ys[1], "Account", w("账号", "Account"), "lineWrong1", "tab1"),
        form_row("line2", ys[2], "CreatePassword", w("密码", "Password"), "lineWrong2", "tab2"),
        form_row("line3", ys[3], "ReEnterPassword", w("确认密码", "Confirm"), "lineWrong3",
                 "tab3"),
        form_row("line4", ys[4], "Verify", w("验证码", "Code"), "lineWrong4", "tab4",
                 width=1150, x=895),
        *points,
        code_button(english, ys[4], "tab5"),
        panel("agree", (520, agree_y), (1400, 110), [
            text("agreeText", (0, 55), w("注册即表示同意", "By registering you accept the"), 50,
                 BROWN, anchor=[0, 0.5]),
            button("agreement", (w(510, 840), 55), (500, 100), title=w("《用户协议》", "User Agreement"),
                   font_size=50, title_color=[40, 110, 200]),
            ring("tab8", (1400, 110)),
        ]),
        button("existingAcount", (820, buttons_y), (600, 150), LOGIN + "buttonUp.png",
               LOGIN + "buttonDown.png", w("已有账号", "Sign in"), 60, WHITE,
               [ring("tab6", (600, 150))]),
        button("register", (1620, buttons_y), (600, 150), LOGIN + "loginUp.png", LOGIN + "loginDown.png",
               w("注册", "Register"), 60, WHITE, [ring("tab7", (600, 150))]),
    ])
    return root(SCREEN, [backdrop([notebook])])


def agreement_page():
    folder = LOGIN + "agreement/"
    notebook = board(folder + "notebook.png", [
        title_text(BOARD_SIZE[1], "用户协议  User Agreement"),
        back_button(BOARD_SIZE[1]),
        scroll_view("wordScrollView", (120, 150), (2200, 1440), "vertical"),
        # shown while the agreement goes on below the view's edge
        sprite("moreBelow", (1220, 78), folder + "moreBelow.png", (110, 110)),
    ])
    return root(SCREEN, [backdrop([notebook])])


def forget_password_page(english, overseas):
    w = lambda zh, en: words(english, zh, en)
    # A board as tall as its four rows and buttons need, so no empty band stands above them.
    size = (BOARD_SIZE[0], 1500)
    ys = [1100, 900, 700, 500]
    hint_x = 840  # clear of the longest label, "New password"
    account_hint = w("请输入邮箱", "Your e-mail") if overseas else \
        w("手机号或邮箱", "Phone number or e-mail")
    notebook = board(LOGIN + "forgetPassword/notebook.png", [
        title_text(size[1], w("重置密码", "Reset password")),
        form_row("line1", ys[0], "Account", w("账号", "Account"), "lineWrong1", "tab1"),
        form_row("line2", ys[1], "CreatePassword", w("新密码", "New password"), "lineWrong2",
                 "tab2"),
        form_row("line3", ys[2], "ReEnterPassword", w("确认密码", "Confirm"), "lineWrong3",
                 "tab3"),
        form_row("line4", ys[3], "Verify", w("验证码", "Code"), "lineWrong4", "tab4",
                 width=1150, x=895),
        hint("point1", (hint_x, ys[0]), account_hint, 60),
        password_hint(english, hint_x, ys[1], "8-24位字母和数字"),
        hint("point3", (hint_x, ys[2]), w("再次输入新密码", "Password again"), 60),
        hint("point4", (hint_x, ys[3]), w("验证码", "Code"), 60),
        code_button(english, ys[3], "tab5"),
        button("back", (820, 260), (600, 150), LOGIN + "buttonUp.png", LOGIN + "buttonDown.png",
               w("返回", "Back"), 60, WHITE, [ring("tab6", (600, 150))]),
        button("resetPassword", (1620, 260), (600, 150), LOGIN + "loginUp.png",
               LOGIN + "loginDown.png", w("重置密码", "Reset"), 60, WHITE,
               [ring("tab7", (600, 150))]),
    ], size=size)
    return root(SCREEN, [backdrop([notebook])])


def layouts():
    result = {
        "passport/KovaPassport.csb": login_page(False),
        "passport/KovaPassportEn.csb": login_page(True),
        "passport/BootPage.csb": boot_page(),
        "passport/Agreement.csb": agreement_page(),
    }
    # Chinese or English pages, for the China server or an overseas one.
    for suffix, english, overseas in [("", False, False), ("EnCn", False, True),
                                      ("CnEn", True, False), ("En", True, True)]:
        result["passport/UserRegister%s.csb" % suffix] = register_page(english, overseas)
        result["passport/ForgetPassword%s.csb" % suffix] = forget_password_page(english, overseas)
    return result
