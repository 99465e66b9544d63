// The child choice page: one card per child of the signed-in account (picture, name, an
// information button), an add-child card and a sign-out button. Choosing a child hands the
// child's token to the host callbacks, which lead to the home page. It lies over the login page
// and keeps every touch, key and mouse button from it. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/stage/event.h"
#include "platform/stage/layer.h"
#include "platform/stage/ui_scroll_view.h"
#include "platform/stage/ui_widget.h"

namespace stage {
class HttpClient;
class HttpResponse;
}  // namespace stage

class KVPUserSelect : public stage::Layer {
public:
    // Where the cards stand in the scroll view "userView": the first one's origin, then one
    // pitch to the right each.
    static constexpr float kFirstCardX = 250;
    static constexpr float kCardPitch = 464;
    static constexpr float kCardY = 385;

    // Autoreleased; null when init fails. Reads KVPLoginManager::getChildren once.
    static KVPUserSelect* create();
    // A page opened over a child choice page (overlay) replaces that page with a new one built
    // from the stored child list; the overlay goes with the old page.
    static void replaceUnder(stage::Node* overlay);

    KVPUserSelect() = default;
    ~KVPUserSelect() override;
    bool init() override;
    std::string getDescription() const override { return describeAs("KVPUserSelect"); }

    // Requests
    // One sign-out at a time: nothing is sent while one waits for its answer.
    void requestLogout();
    void requestSelectChild();
    void requestHeadPicture(const std::string& pictureKey, int cardIndex);
    void onHttpResponse(stage::HttpClient* client, stage::HttpResponse* response);

    // Keys: -1 back, 2n + 2 the add card, 2i card i, 2i + 1 card i's information, -2 none.
    int currentFocus();
    void focusNext();
    void onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event);

private:
    void loadLayout();
    void buildCards();
    void clearHighlights();
    void resetButtonLook();
    // The card action, unless the touch was a drag.
    void onCardTouch(stage::ui::Widget::TouchEventType type, stage::ui::Widget* widget,
                     const std::function<void()>& action);
    void chooseChild(int index);
    void showInformation(int index);
    void openAddChild();
    void onRefreshLanguage();
    stage::Node* highlightOf(stage::Node* card, const std::string& name) const;

    stage::Node* root_ = nullptr;
    stage::Node* addCard_ = nullptr;
    stage::Node* backHighlight_ = nullptr;
    stage::Node* addHighlight_ = nullptr;
    stage::ui::Widget* backButton_ = nullptr;
    stage::ui::Widget* addButton_ = nullptr;
    stage::ui::ScrollView* childView_ = nullptr;
    std::vector<stage::Node*> cards_;
    bool dragged_ = false;
    bool logoutWaiting_ = false;
    std::string chosenChildId_;
    int tabCounter_ = 0;
    int focusIndex_ = -2;
};
