// The child choice page: one card per child of the signed-in account (picture, name, an
// information button), an add-child card and a sign-out button. Choosing a child hands the
// child's token to the host callbacks, which lead to the home page. It lies over the login page
// and keeps every touch, key and mouse button from it. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "formkit/focus_ring.h"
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

    // The focus stops as currentFocus gives them. Tab walks each card's choice and information,
    // then the add card and back.
    static constexpr int kNoStop = -2;
    static constexpr int kBackStop = -1;
    static constexpr int chooseStop(int card) { return 2 * card; }
    static constexpr int informationStop(int card) { return 2 * card + 1; }
    static constexpr int addStop(int cards) { return 2 * cards + 2; }
    int currentFocus() const { return ring_.currentFocus(); }
    void focusNext() { ring_.focusNext(); }
    void onKeyPressed(stage::EventKeyboard::KeyCode code, stage::Event* event)
    {
        ring_.onKeyPressed(code, event);
    }

private:
    void loadLayout();
    void buildCards();
    void fillFocusRing();
    // Scrolls the cards to percent (0 the first card, 100 the add card).
    void scrollCardsTo(float percent);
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
    FocusRing ring_;
};
