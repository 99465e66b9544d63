// The focus ring of a form page: the stops that Tab walks in turn, each a text field or a
// button, with the marker that shows while it has the focus and what Enter does there. Each
// page fills in its table once its layout and fields are made and hands its keys to the ring,
// so every page walks, clears and answers keys the same way.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "formkit/kvp_cursor_text_field.h"
#include "platform/stage/event.h"
#include "platform/stage/node.h"
#include "platform/stage/ui_widget.h"

// Enter or keypad Enter, given the key pressed (a few pages tell the two apart).
using EnterAction = std::function<void(stage::EventKeyboard::KeyCode)>;

struct FocusStop {
    // What currentFocus gives while the stop has the focus; a stop numbered like "no focus"
    // (the edit form's month and day) is passed over.
    int number = 0;
    // Shown while the stop has the focus; a missing one is passed over.
    stage::Node* marker = nullptr;
    // A field stop: Tab opens the field. Its hints (a missing one is passed over) hide while it
    // has the typing and show again when it loses it empty.
    KVPCursorTextField* field = nullptr;
    std::vector<stage::Node*> hints;
    // What Enter does while the stop has the focus; none: nothing.
    EnterAction enter;
    // Runs when Tab brings the focus here (a list scrolls to show the stop).
    std::function<void()> reached;
    // Runs when the field loses the typing, before its hints show again.
    std::function<void()> left;
};

// A field stop: Tab opens the field.
FocusStop fieldStop(int number, stage::Node* marker, KVPCursorTextField* field, stage::Node* hint,
                    EnterAction enter = {});
// A button stop: Tab only shows its marker.
FocusStop buttonStop(int number, stage::Node* marker, EnterAction enter = {});

class FocusRing {
public:
    // stops in Tab order; noFocus: what currentFocus gives while no stop has the focus, when
    // Enter runs enterWithoutFocus. The ring reports the focus and blur of every field stop
    // (it takes the fields' m_onFocus and m_onBlur). The first Tab goes to the first stop.
    void setStops(std::vector<FocusStop> stops, int noFocus, EnterAction enterWithoutFocus = {});
    // What Escape does on the page.
    void setEscape(std::function<void()> escape) { escape_ = std::move(escape); }
    // The buttons every key press wakes (resetPressedLook); missing ones are passed over.
    void setWakingButtons(std::vector<stage::ui::Widget*> buttons) { wakingButtons_ = std::move(buttons); }
    // What the page also closes whenever the ring clears (open lists).
    void setAlsoClear(std::function<void()> alsoClear) { alsoClear_ = std::move(alsoClear); }
    // Clearing (a mouse press, Tab) closes every field stop, each running its blur also when it
    // had no typing, in Tab order; without this only the field that has the typing blurs.
    void setClearClosesEveryField(bool every) { clearClosesEveryField_ = every; }

    // The number of the first stop whose marker shows; noFocus when none does.
    int currentFocus() const;
    // Tab: clears the ring and gives the focus to the stop after the last one that had it (after
    // the field that has the typing), round to the first after the last.
    void focusNext();
    // Hides every marker and blurs the field that has the typing (or every field, see
    // setClearClosesEveryField); the next Tab keeps its place.
    void clear();
    // The next Tab goes to the first stop again.
    void restart() { next_ = 0; }
    // A key on the page: it goes no further, wakes the buttons, and then Escape runs the
    // escape, Tab walks the ring, Enter and keypad Enter run the focused stop's action
    // (enterWithoutFocus with no focus). False for every other key, which the page reads.
    bool onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event);

private:
    const FocusStop* focusedStop() const;
    // The field of stop at took the typing: every other field that has it blurs, its hints
    // hide, its marker shows, and the next Tab goes to the stop after it.
    void fieldFocused(std::size_t at);
    // The field of stop at lost the typing: its marker hides, its hints show while it is empty.
    void fieldBlurred(std::size_t at);

    std::vector<FocusStop> stops_;
    int noFocus_ = 0;
    EnterAction enterWithoutFocus_;
    std::function<void()> escape_;
    std::vector<stage::ui::Widget*> wakingButtons_;
    std::function<void()> alsoClear_;
    bool clearClosesEveryField_ = false;
    std::size_t next_ = 0;
};
