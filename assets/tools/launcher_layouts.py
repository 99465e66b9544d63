"""The launcher's update screen (700x529) and its notice layer (res/)."""

from layout_kit import button, node, panel, root, sprite

WINDOW = (700, 529)
# The error and notice cards: over every panel's texts and buttons, below the logo.
CARD = (600, 344)
CARD_CENTRE_Y = 214
FOLDER = "image/update/"
FONT = "fonts/Regular.TTF"
PURPLE = [156, 103, 218]


def label(name, pos, string, size=22, **extra):
    return {"type": "Text", "name": name, "position": list(pos), "text": string, "font": FONT,
            "fontSize": size, "textColor": PURPLE, **extra}


def action(name, pos, title, size=(200, 64), **extra):
    return button(name, pos, size, FOLDER + "btn_normal.png", FOLDER + "btn_press.png",
                  title, 26, [255, 255, 255], titleFont=FONT, **extra)


def versions(y):
    """Captions of the two version labels; the screen puts its labels on the placeholders."""
    return [
        label("Text_oldVersion", (250, y), "当前版本:", anchor=[1, 0.5]),
        node("oldVersionCodeText", (260, y)),
        label("Text_newVersion", (250, y - 36), "最新版本:", anchor=[1, 0.5]),
        node("newVersionCodeText", (260, y - 36)),
    ]


def stage(name, children, visible=False):
    return panel(name, (0, 0), WINDOW, children, visible=visible)


def update_screen():
    return root(WINDOW, [
        sprite("Sprite_bg", (350, 264.5), FOLDER + "bg.png", WINDOW),
        stage("Panel_first", [
            label("Text_checking", (350, 280), "正在检查更新…", 28),
            button("Button_exit", (660, 490), (50, 50), FOLDER + "btn_close.png",
                   FOLDER + "btn_close_press.png"),
        ], visible=True),
        stage("Panel_tile", [
            label("Text_tile", (350, 300), "已是最新版本", 28),
            action("Button_confirm", (350, 120), "确定"),
        ]),
        stage("Panel_offline", [
            label("Text_offline", (350, 300), "网络连接失败，请检查网络", 28),
            action("Button_exit", (240, 120), "退出"),
            action("Button_offline", (460, 120), "直接打开"),
        ]),
        stage("Panel_main", [
            panel("Panel_1", (0, 0), WINDOW, [
                label("Text_update", (350, 340), "发现新版本，是否更新？", 28),
                label("Text_install", (350, 340), "更新已下载，是否安装？", 28, visible=False),
                *versions(280),
            ]),
            action("Button_update", (350, 120), "立即更新"),
            action("Button_install", (350, 120), "立即安装", visible=False),
        ]),
        stage("Panel_updating", [
            panel("Panel_1", (0, 0), WINDOW, [
                label("Text_Updateing", (350, 340), "正在更新…", 28),
                label("Text_Installing", (350, 340), "正在安装…", 28, visible=False),
                node("Text_updatePercent", (350, 290)),
                *versions(240),
                label("Text_2", (350, 158), "下载完成后将自动安装"),
                label("Text_3", (350, 158), "安装时请不要关闭电脑", visible=False),
            ]),
            button("Button_confirm", (220, 90), (180, 64), FOLDER + "btn_pause_normal.png",
                   FOLDER + "btn_pause_press.png"),
            action("Button_yes", (350, 90), "安装中", visible=False),
            action("Button_teach", (480, 90), "打开程序", (180, 64)),
        ]),
        stage("Panel_end", [
            panel("Panel_1", (0, 0), WINDOW, [
                label("Text_end", (350, 340), "更新完成", 28),
                *versions(280),
            ]),
            action("Button_confirm", (350, 120), "完成"),
        ]),
        stage("Panel_error", [
            sprite("Sprite_errorBack", (350, CARD_CENTRE_Y), FOLDER + "error_bg.png", CARD),
            action("Button_exit", (350, 150), "退出"),
        ]),
    ])


def notice_layer():
    """The screen centres this layer at 350, 250: the card lies in its lower part, where the
    error card lies, and the upper part, over the logo, stays empty."""
    bottom = CARD_CENTRE_Y - CARD[1] / 2
    size = (CARD[0], 2 * (250 - bottom))
    left = 350 - size[0] / 2

    def at(x, y):
        return (x - left, y - bottom)

    return root(size, [
        sprite("Sprite_bg", at(350, CARD_CENTRE_Y), FOLDER + "tip_bg.png", CARD),
        label("Text_tip", at(350, 276), "有新的通知，请留意更新内容", 24),
        action("Button_yes", at(350, 150), "知道了", (160, 60)),
    ])


def layouts():
    return {"res/Update.csb": update_screen(), "res/UpdateTipLayer.csb": notice_layer()}
