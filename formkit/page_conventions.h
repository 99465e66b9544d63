// What every account page does the same way: the click sound before a control acts, actions
// on the release of a touch, the page's own key and mouse listeners, and the reset of a held
// button's look when a key is pressed.
#pragma once

#include <functional>
#include <string>

#include "platform/stage/event.h"
#include "platform/stage/ui_widget.h"

// Plays "passport/audio/Buttonclick.mp3" through KVPLoginManager's player.
void playClickSound();
// Runs action when a touch on widget ends (nothing for a null widget).
void onRelease(stage::ui::Widget* widget, std::function<void()> action);
// Loads "<name>.csb" in Chinese or "<name>En.csb" in any other sign-in language and adds it to
// page; null when it does not load.
stage::Node* addLanguageLayout(stage::Node* page, const std::string& name);
// Hands every key pressed while the page is in the scene to handler.
void listenToKeys(stage::Node* page,
                  std::function<void(stage::EventKeyboard::KeyCode, stage::Event*)> handler);
// A mouse button pressed anywhere goes no further than the page and runs action (the pages close
// their fields and highlights with it).
void onMouseDownAnywhere(stage::Node* page, std::function<void()> action);
// Scales the page's board ("openNotebook" below root, or the node itself) to 0.485 and puts it
// at the centre of the visible area.
void centreBoard(stage::Node* board);
// Shows the login page's notebook again (the page's parent) and removes the page from it.
void returnToLoginPage(stage::Node* page);
// Cancels a press held on the widget, shows it bright and makes it take touches again, also
// when a request left it off. A request's button cannot wake while its answer is awaited: the
// loading layer holds the keys and touches until then.
void resetPressedLook(stage::ui::Widget* widget);
