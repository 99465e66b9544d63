/*
 * Builds focus stops and runs the ring over them. Focus is not stored: a stop has it while its
 * marker shows, and focusedStop finds the first such stop. next_ is the Tab position, set by
 * focusNext, fieldFocused, setStops and restart. Field stops report back through the m_onFocus and
 * m_onBlur callbacks that setStops installs, so a field opened by touch moves the ring just as Tab
 * does.
 */
#include "formkit/focus_ring.h"

#include "formkit/page_conventions.h"

// A field stop has a single hint slot, which may be null; reached and left stay empty for the page
// to fill in.
FocusStop fieldStop(int number, stage::Node* marker, KVPCursorTextField* field, stage::Node* hint,
                    EnterAction enter)
{
    FocusStop stop;
    stop.number = number;
    stop.marker = marker;
    stop.field = field;
    stop.hints = {hint};
    stop.enter = std::move(enter);
    return stop;
}

FocusStop buttonStop(int number, stage::Node* marker, EnterAction enter)
{
    FocusStop stop;
    stop.number = number;
    stop.marker = marker;
    stop.enter = std::move(enter);
    return stop;
}

void FocusRing::setStops(std::vector<FocusStop> stops, int noFocus, EnterAction enterWithoutFocus)
{
    stops_ = std::move(stops);
    noFocus_ = noFocus;
    enterWithoutFocus_ = std::move(enterWithoutFocus);
    // Each setStops starts over at the first stop.
    next_ = 0;
    for (std::size_t at = 0; at < stops_.size(); ++at) {
        if (KVPCursorTextField* field = stops_[at].field) {
            // The callbacks hold this ring and the stop's index, so the ring must outlive the
            // fields' focus events, and a later setStops overwrites them.
            field->m_onFocus = [this, at] { fieldFocused(at); };
            field->m_onBlur = [this, at] { fieldBlurred(at); };
        }
    }
}

const FocusStop* FocusRing::focusedStop() const
{
    for (const FocusStop& stop : stops_) {
        // A stop numbered noFocus never counts as focused, even while its marker shows.
        if (stop.number != noFocus_ && stop.marker != nullptr && stop.marker->isVisible())
            return &stop;
    }
    return nullptr;
}

int FocusRing::currentFocus() const
{
    const FocusStop* stop = focusedStop();
    return stop != nullptr ? stop->number : noFocus_;
}

void FocusRing::focusNext()
{
    if (stops_.empty())
        return;
    // The last field showing its cursor decides: with three stops and the typing in stop 1, next_
    // becomes 2.
    for (std::size_t at = 0; at < stops_.size(); ++at) {
        if (stops_[at].field != nullptr && stops_[at].field->isCursorShown())
            next_ = (at + 1) % stops_.size();
    }
    // Clearing blurs that field before the new stop shows, so its blur callbacks run first.
    clear();
    const FocusStop& stop = stops_[next_];
    // Advanced before openIME; the field's focus callback then sets the same value again.
    next_ = (next_ + 1) % stops_.size();
    if (stop.marker != nullptr)
        stop.marker->setVisible(true);
    if (stop.field != nullptr)
        stop.field->openIME();
    if (stop.reached)
        stop.reached();
}

void FocusRing::clear()
{
    for (const FocusStop& stop : stops_) {
        if (stop.marker != nullptr)
            stop.marker->setVisible(false);
    }
    for (const FocusStop& stop : stops_) {
        if (stop.field != nullptr && (clearClosesEveryField_ || stop.field->isCursorShown()))
            stop.field->blur();
    }
    if (alsoClear_)
        alsoClear_();
}

bool FocusRing::onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event)
{
    // Every key stops here, also the ones answered false.
    event->stopPropagation();
    for (stage::ui::Widget* button : wakingButtons_)
        resetPressedLook(button);
    using Key = stage::EventKeyboard::KeyCode;
    if (code == Key::KEY_ESCAPE) {
        // A copy: the escape may close the page, and the ring with it.
        if (const std::function<void()> escape = escape_)
            escape();
        return true;
    }
    if (code == Key::KEY_TAB) {
        focusNext();
        return true;
    }
    if (code != Key::KEY_ENTER && code != Key::KEY_KP_ENTER)
        return false;
    const FocusStop* stop = focusedStop();
    // Also a copy, so the action keeps running even if it replaces the stops.
    if (const EnterAction action = stop != nullptr ? stop->enter : enterWithoutFocus_)
        action(code);
    return true;
}

void FocusRing::fieldFocused(std::size_t at)
{
    // Only one field keeps the typing: each other field showing a cursor is blurred, which runs
    // its own fieldBlurred.
    for (std::size_t other = 0; other < stops_.size(); ++other) {
        KVPCursorTextField* field = stops_[other].field;
        if (other != at && field != nullptr && field->isCursorShown())
            field->blur();
    }
    const FocusStop& stop = stops_[at];
    for (stage::Node* hint : stop.hints) {
        if (hint != nullptr)
            hint->setVisible(false);
    }
    if (stop.marker != nullptr)
        stop.marker->setVisible(true);
    next_ = (at + 1) % stops_.size();
}

void FocusRing::fieldBlurred(std::size_t at)
{
    const FocusStop& stop = stops_[at];
    if (stop.marker != nullptr)
        stop.marker->setVisible(false);
    if (stop.left)
        stop.left();
    // field is never null here, as setStops installs this callback only on field stops; left has
    // already run, and the hints return only for an empty field.
    if (!stop.field->getText().empty())
        return;
    for (stage::Node* hint : stop.hints) {
        if (hint != nullptr)
            hint->setVisible(true);
    }
}
