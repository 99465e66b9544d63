/*
 * Draws a box and, while selected, a cross over it, choosing among five sprites that loadTextures
 * builds together. A touch that ends on the checkbox flips selected_ after the base release
 * handling, then reports the new state to the single stored listener. setSelected changes the
 * state without a report. The natural size is that of the plain background.
 */
#include "platform/stage/ui_check_box.h"

namespace stage::ui {

CheckBox::CheckBox()
{
    ignoreContentAdaptWithSize(true);
}

CheckBox* CheckBox::create()
{
    return createObject<CheckBox>();
}

bool CheckBox::init()
{
    if (!Widget::init())
        return false;
    // Touch is on from the start, so a created checkbox toggles without further setup.
    setTouchEnabled(true);
    return true;
}

std::string CheckBox::getDescription() const
{
    std::string text = describeAs("CheckBox");
    if (selected_)
        text += " selected";
    describeState(text);
    return text;
}

void CheckBox::loadTextures(const std::string& background, const std::string& backgroundSelected,
                            const std::string& cross, const std::string& backgroundDisabled,
                            const std::string& crossDisabled, TextureResType type)
{
    background_ = Picture{background, type};
    backgroundSelected_ = Picture{backgroundSelected, type};
    cross_ = Picture{cross, type};
    backgroundDisabled_ = Picture{backgroundDisabled, type};
    crossDisabled_ = Picture{crossDisabled, type};
    backgroundSprite_ = makePictureSprite(background_);
    backgroundSelectedSprite_ = makePictureSprite(backgroundSelected_);
    crossSprite_ = makePictureSprite(cross_);
    backgroundDisabledSprite_ = makePictureSprite(backgroundDisabled_);
    crossDisabledSprite_ = makePictureSprite(crossDisabled_);
    // Only the plain background sets the natural size, but the size is refreshed once, after all
    // five sprites are rebuilt.
    updateContentSize();
}

void CheckBox::draw(Renderer& renderer, const AffineTransform& transform)
{
    Sprite* box = backgroundSprite_.get();
    Sprite* cross = crossSprite_.get();
    if (selected_ && backgroundSelectedSprite_)
        box = backgroundSelectedSprite_.get();
    // The disabled check comes after the selected one, so a selected checkbox that is not bright
    // shows the disabled background when there is one, and otherwise the selected background.
    if (!isBright()) {
        if (backgroundDisabledSprite_)
            box = backgroundDisabledSprite_.get();
        if (crossDisabledSprite_)
            cross = crossDisabledSprite_.get();
    }
    drawPicture(box, renderer, transform);
    if (selected_)
        drawPicture(cross, renderer, transform);
}

void CheckBox::releaseUpEvent()
{
    // Holds a reference so the checkbox stays alive through the base handler and the listener,
    // even if either of them removes it from its parent.
    const RefPtr<CheckBox> keep(this);
    Widget::releaseUpEvent();
    // Flipped after the base release, so whatever the base handling triggers still sees the old
    // state.
    selected_ = !selected_;
    if (eventCallback_) {
        // Calls a copy, so a listener that calls addEventListener while it runs does not destroy
        // the function that is running.
        const EventCallback callback = eventCallback_;
        callback(this, selected_ ? EventType::SELECTED : EventType::UNSELECTED);
    }
}

}  // namespace stage::ui
