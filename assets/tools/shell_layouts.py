"""The loading layer and the message dialog of the game (passport/)."""

from layout_kit import WHITE, button, image, panel, root, text

SCREEN = (1920, 1080)


def loading_layer():
    backdrop = panel("Panel", (0, 0), SCREEN, backgroundColor=[0, 0, 0],
                     backgroundOpacity=255, touchEnabled=True)
    return root(SCREEN, [backdrop])


def dialog_box(english):
    folder = "passport/image/dialog/"
    box_size = (1300, 800)
    box = image("box", (960, 540), folder + "box.png", box_size, [
        text("title", (650, 720), "Notice" if english else "提示", 60, [120, 80, 60]),
        button("confirmBtn", (650, 130), (360, 130), folder + "confirmUp.png",
               folder + "confirmDown.png", "OK" if english else "确定", 60, WHITE),
    ])
    backdrop = panel("Panel", (0, 0), SCREEN, [box], backgroundColor=[0, 0, 0],
                     backgroundOpacity=120, touchEnabled=True)
    return root(SCREEN, [backdrop])


def layouts():
    return {
        "passport/LoadingLayer.csb": loading_layer(),
        "passport/dialogBox.csb": dialog_box(False),
        "passport/dialogBoxEn.csb": dialog_box(True),
    }
