// What the status conversation asks of the update screen. Every call comes from a
// connection thread; an implementation must hand the change to the main thread (in call
// order) and never touch scene nodes itself.
#pragma once

#include <string>

enum class UpdatePanel { First, Tile, Offline, Main, Updating, End, Error };

class UpdateScreen {
public:
    virtual ~UpdateScreen() = default;

    // Hides the six stage panels and shows this one, as one change: a frame drawn between the
    // two would show no panel, and a tap or key in it would be lost. The tip layer stays as it
    // is, and so does the error panel unless it is the one shown.
    virtual void switchToPanel(UpdatePanel panel) = 0;
    // The version panel offers update (update button and text) or install.
    virtual void showOffer(bool update) = 0;
    // Shows both version labels of the panel (Main, Updating or End) with these texts.
    virtual void showVersions(UpdatePanel panel, const std::string& localVersion,
                              const std::string& newVersion) = 0;
    virtual void setPercentage(const std::string& text) = 0;
    // The progress panel's stage texts switch from downloading to installing.
    virtual void showInstallingText() = 0;
    // Sets the error label (UTF-8) and shows it.
    virtual void setErrorText(const std::string& utf8Text) = 0;
    virtual void showTip() = 0;
};
