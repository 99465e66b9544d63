/*
 * Builds the child choice page from KVPLoginManager's stored child list and wires it up. Each
 * child gets a card along a horizontal scroll view, with the add card after them. Card touches and
 * focus stops lead to choosing a child, opening its information card or opening the add-child
 * form. Every server call carries a tag, and onHttpResponse sorts the answers by that tag into
 * sign-out, child selection or a card's picture. A language change builds a new login page with a
 * new choice page on it, then drops the old login page.
 */
#include "profiles/kvp_user_select.h"

#include <cmath>
#include <cstdio>

#include "formkit/page_conventions.h"
#include "formkit/page_requests.h"
#include "platform/stage/cs_loader.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/http_response.h"
#include "platform/stage/label.h"
#include "platform/stage/log.h"
#include "platform/stage/notification_center.h"
#include "platform/stage/scene.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_helper.h"
#include "profiles/head_picture.h"
#include "profiles/kvp_add_user.h"
#include "profiles/kvp_get_info.h"
#include "profiles/name_ticker.h"
#include "shell/base_implement.h"
#include "shell/kvp_dialog_board.h"
#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"
#include "shell/screen_makers.h"
#include "shell/server_answer.h"

namespace {

using stage::ui::Widget;
using TouchType = stage::ui::Widget::TouchEventType;

const std::string kNameFont = "passport/fonts/DFPHaiBaoW12-GB.ttf";
const std::string kLogoutTag = "UserLogout";
const std::string kSelectTag = "ChildrenSelect";
const std::string kHeadTagPrefix = "GetHead";
constexpr float kNameFontSize = 40;
constexpr float kNameTickerLimit = 180;
// A touch that moves more than this many units along either axis from where it began counts as a
// drag, and releasing it runs no card action.
constexpr float kDragSlack = 20;
constexpr float kHeadScale = 1.92f;
constexpr std::uint8_t kScrollBarOpacity = 30;

// The card index of a picture answer's tag "GetHead<i>"; -1 for any other tag.
int headIndexOf(const std::string& tag)
{
    // Refuses tags without the prefix, and the bare prefix with no digits, so "GetHead" alone is
    // not read as card 0.
    if (tag.rfind(kHeadTagPrefix, 0) != 0 || tag.size() == kHeadTagPrefix.size())
        return -1;
    int index = 0;
    for (std::size_t at = kHeadTagPrefix.size(); at < tag.size(); ++at) {
        // Any non-digit gives -1. Once index passes 100000 the next digit is refused as well,
        // which keeps index * 10 + digit inside int. For "GetHead12": 0 * 10 + 1 = 1, then 1 * 10
        // + 2 = 12.
        if (tag[at] < '0' || tag[at] > '9' || index > 100000)
            return -1;
        index = index * 10 + (tag[at] - '0');
    }
    return index;
}

}  // namespace

KVPUserSelect* KVPUserSelect::create()
{
    return stage::createObject<KVPUserSelect>();
}

void KVPUserSelect::replaceUnder(stage::Node* overlay)
{
    // The overlay's parent is taken as the old choice page and its grandparent as the login page;
    // when either is missing nothing changes.
    stage::Node* page = overlay->getParent();
    stage::Node* login = page != nullptr ? page->getParent() : nullptr;
    if (login == nullptr)
        return;
    // Holds the overlay until the function returns, since removing the old page below also removes
    // the overlay with it; the new page is added before the old one goes.
    const stage::RefPtr<stage::Node> keep(overlay);
    if (auto* choice = KVPUserSelect::create())
        login->addChild(choice);
    page->removeFromParent();
}

KVPUserSelect::~KVPUserSelect()
{
    // The language observer added in loadLayout captures this, so it has to go with the page.
    stage::NotificationCenter::getInstance()->removeAllObservers(this);
}

bool KVPUserSelect::init()
{
    if (!Layer::init())
        return false;
    root_ = addLanguageLayout(this, "passport/UserSelect");
    if (root_ == nullptr)
        return false;
    // loadLayout must come first: buildCards and fillFocusRing use the widgets it looks up, and a
    // missing scroll view makes init fail.
    loadLayout();
    if (childView_ == nullptr)
        return false;
    buildCards();
    fillFocusRing();

    // A mouse press anywhere on the page drops the keyboard focus highlight.
    onMouseDownAnywhere(this, [this] { ring_.clear(); });
    onRelease(backButton_, [this] {
        playClickSound();
        postNotice(kNoticeCreateLoadingLayer);
        requestLogout();
    });
    listenToKeys(
        this, [this](stage::EventKeyboard::KeyCode code, stage::Event* event) { onKeyPressed(code, event); });
    // A swallowing listener that accepts each touch that begins on it keeps those touches from the
    // login page below.
    auto* touches = stage::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [](stage::Touch*, stage::Event*) { return true; };
    touches->onTouchEnded = [](stage::Touch*, stage::Event*) {};
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);
    return true;
}

void KVPUserSelect::loadLayout()
{
    backButton_ = stage::ui::Helper::seekWidgetByName(root_, "back");
    backHighlight_ = backButton_ != nullptr ? backButton_->getChildByName("tab0") : nullptr;
    childView_ = dynamic_cast<stage::ui::ScrollView*>(root_->seekByName("userView"));
    // The add card is loaded on its own and placed after the child cards in buildCards; if it
    // fails, the add button and its highlight stay null and later steps skip them.
    addCard_ = stage::CSLoader::createNode("passport/AddAccount.csb");
    if (addCard_ != nullptr) {
        addButton_ = stage::ui::Helper::seekWidgetByName(addCard_, "button");
        addHighlight_ = addCard_->seekByName("tab1");
    }
    // Highlights stay hidden until the focus ring shows one.
    for (stage::Node* highlight : {addHighlight_, backHighlight_}) {
        if (highlight != nullptr)
            highlight->setVisible(false);
    }
    stage::NotificationCenter::getInstance()->addObserver(
        this, [this](stage::Ref*) { onRefreshLanguage(); }, kNoticeRefreshLanguage, nullptr);
    centreBoard(root_->seekByName("openNotebook"));
}

void KVPUserSelect::buildCards()
{
    // A copy taken once; chooseChild and showInformation later look children up again by the same
    // index with at().
    const std::vector<ChildRecord> children = KVPLoginManager::getInstance()->getChildren();
    const auto count = static_cast<int>(children.size());
    // The loading layer waits for the card pictures and is removed when the answer for the last
    // card arrives.
    if (count > 0)
        postNotice(kNoticeCreateLoadingLayer);
    childView_->setDirection(stage::ui::ScrollView::Direction::HORIZONTAL);
    childView_->setBounceEnabled(true);
    childView_->setScrollBarOpacity(kScrollBarOpacity);
    childView_->setScrollBarAutoHideEnabled(count < 3);
    // Room for every child card plus the add card: with 2 children the container is 3 * 464 = 1392
    // wide.
    childView_->setInnerContainerSize(stage::Size((count + 1) * kCardPitch, kCardY));

    const bool chinese = KVPLoginManager::getInstance()->getLanguage() == kLanguageChinese;
    for (int index = 0; index < count; ++index) {
        stage::Node* card =
            stage::CSLoader::createNode(chinese ? "passport/UserAccount.csb" : "passport/UserAccountEn.csb");
        if (card == nullptr)
            continue;
        card->setTag(index);
        // Card 1 stands at 250 + 464 = 714.
        card->setPosition(kFirstCardX + index * kCardPitch, kCardY);
        childView_->addChild(card);
        cards_.push_back(card);
        // tab1 marks the choice stop and tab2 the information stop; both are hidden until focused.
        for (const char* highlight : {"tab1", "tab2"}) {
            if (stage::Node* found = card->seekByName(highlight))
                found->setVisible(false);
        }
        if (stage::Node* panel = card->findByPath("background/nameground/Panel")) {
            auto* name = stage::Label::createWithTTF(children[index].realName, kNameFont, kNameFontSize);
            name->setTextColor(kPanelTextColour);
            // The ticker key carries the index, so each card's name scrolls under its own key.
            showInPanel(this, panel, name, "name" + std::to_string(index), kNameTickerLimit);
        }
        // One picture request per card, tagged with the card's index.
        requestHeadPicture(children[index].ico, index);

        if (auto* check = stage::ui::Helper::seekWidgetByName(card, "check")) {
            // Left unswallowed so other listeners, such as the scroll view, still receive the
            // touch.
            check->setSwallowTouches(false);
            check->addTouchEventListener([this, check, index](stage::Ref*, TouchType type) {
                onCardTouch(type, check, [this, index] { showInformation(index); });
            });
        }
        if (auto* background = stage::ui::Helper::seekWidgetByName(card, "background")) {
            background->setSwallowTouches(false);
            background->setTouchEnabled(true);
            background->addTouchEventListener([this, background, index](stage::Ref*, TouchType type) {
                onCardTouch(type, background, [this, background, index] {
                    // Touch is turned off before choosing, so a second tap cannot send a second
                    // selection; nothing here turns it back on.
                    background->setTouchEnabled(false);
                    chooseChild(index);
                });
            });
        }
    }
    if (addCard_ != nullptr) {
        // One pitch after the last child: with 2 children the add card is at 250 + 2 * 464 = 1178.
        addCard_->setPosition(kFirstCardX + count * kCardPitch, kCardY);
        childView_->addChild(addCard_);
    }
    if (addButton_ != nullptr) {
        addButton_->setSwallowTouches(false);
        addButton_->setEnabled(true);
        addButton_->addTouchEventListener([this](stage::Ref*, TouchType type) {
            onCardTouch(type, addButton_, [this] {
                // openAddChild returns once the form is added, so touch is off only for the
                // duration of that call.
                addButton_->setTouchEnabled(false);
                openAddChild();
                addButton_->setTouchEnabled(true);
            });
        });
    }
}

void KVPUserSelect::onCardTouch(TouchType type, Widget* widget, const std::function<void()>& action)
{
    // One dragged_ flag serves every card. A move of 25 units sideways marks a drag, while 15 does
    // not. The ENDED event of a dragged touch only clears the flag, so the action is skipped.
    if (type == TouchType::MOVED) {
        const stage::Vec2 from = widget->getTouchBeganPosition();
        const stage::Vec2 to = widget->getTouchMovePosition();
        if (std::fabs(to.x - from.x) > kDragSlack || std::fabs(to.y - from.y) > kDragSlack)
            dragged_ = true;
    } else if (type == TouchType::ENDED) {
        if (dragged_) {
            dragged_ = false;
        } else {
            action();
        }
    }
}

void KVPUserSelect::chooseChild(int index)
{
    playClickSound();
    postNotice(kNoticeCreateLoadingLayer);
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    // at() throws for an index outside the stored list.
    chosenChildId_ = signIn->getChildren().at(static_cast<std::size_t>(index)).id;
    // The id and index are stored before the request, and requestSelectChild sends chosenChildId_.
    signIn->setChildId(chosenChildId_);
    signIn->setChildIndex(index);
    requestSelectChild();
}

void KVPUserSelect::showInformation(int index)
{
    playClickSound();
    postNotice(kNoticeCreateLoadingLayer);
    chosenChildId_ = KVPLoginManager::getInstance()->getChildren().at(static_cast<std::size_t>(index)).id;
    // Only the child id is stored here; the child index is left as it was.
    KVPLoginManager::getInstance()->setChildId(chosenChildId_);
    if (auto* card = KVPGetInfo::create(index))
        addChild(card);
}

void KVPUserSelect::openAddChild()
{
    playClickSound();
    if (auto* form = KVPAddUser::create())
        addChild(form);
}

// ---- Highlights and keys

stage::Node* KVPUserSelect::highlightOf(stage::Node* card, const std::string& name) const
{
    return card != nullptr ? card->seekByName(name) : nullptr;
}

void KVPUserSelect::scrollCardsTo(float percent)
{
    stage::log("percentage is %f", percent);
    childView_->scrollToPercentHorizontal(percent, 1, true);
}

void KVPUserSelect::fillFocusRing()
{
    using Key = stage::EventKeyboard::KeyCode;
    const auto count = static_cast<int>(cards_.size());
    std::vector<FocusStop> stops;
    for (int card = 0; card < count; ++card) {
        FocusStop choose = buttonStop(chooseStop(card), highlightOf(cards_[card], "tab1"),
                                      [this, card](Key) { chooseChild(card); });
        // Reaching a card's choice stop scrolls to that card's share of the row: with 4 cards,
        // card 1 gives 1 / 4 * 100 = 25. Information stops do not scroll.
        const float percent = static_cast<float>(card) / static_cast<float>(count) * 100;
        choose.reached = [this, percent] { scrollCardsTo(percent); };
        stops.push_back(std::move(choose));
        stops.push_back(buttonStop(informationStop(card), highlightOf(cards_[card], "tab2"),
                                   [this, card](Key) { showInformation(card); }));
    }
    FocusStop add = buttonStop(addStop(count), addHighlight_, [this](Key) { openAddChild(); });
    // The add stop scrolls to the end, or to 0 when there are no child cards.
    add.reached = [this, count] { scrollCardsTo(count == 0 ? 0 : 100); };
    stops.push_back(std::move(add));
    // Unlike the back button, this stop signs out without posting the loading layer.
    stops.push_back(buttonStop(kBackStop, backHighlight_, [this](Key) {
        playClickSound();
        requestLogout();
    }));
    // No stop is focused until a key moves the focus.
    ring_.setStops(std::move(stops), kNoStop);
    ring_.setEscape([this] {
        playClickSound();
        requestLogout();
    });
    std::vector<stage::ui::Widget*> buttons{backButton_, addButton_};
    for (stage::Node* card : cards_) {
        buttons.push_back(stage::ui::Helper::seekWidgetByName(card, "check"));
        buttons.push_back(stage::ui::Helper::seekWidgetByName(card, "background"));
    }
    ring_.setWakingButtons(std::move(buttons));
}

// ---- Requests and answers

void KVPUserSelect::requestLogout()
{
    // Escape and Enter sign out without the loading layer, so keys still reach the page.
    if (logoutWaiting_)
        return;
    // onHttpResponse clears this flag for any answer tagged as a sign-out. The back button is
    // turned on again only after a successful sign-out.
    logoutWaiting_ = true;
    if (backButton_ != nullptr)
        backButton_->setTouchEnabled(false);
    JsonBody body;
    body.addString("tokenId", KVPLoginManager::getInstance()->getToken());
    sendPassportRequest(kPassportLoginOut, body, this, answerTo(this), kLogoutTag);
}

void KVPUserSelect::requestSelectChild()
{
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    JsonBody body;
    body.addString("childId", chosenChildId_);
    body.addString("tokenId", signIn->getToken());
    body.addString("deviceToken", "861");
    body.addString("platformType", signIn->getPlatformType());
    sendPassportRequest(kPassportSelectChild, body, this, answerTo(this), kSelectTag);
}

void KVPUserSelect::requestHeadPicture(const std::string& pictureKey, int cardIndex)
{
    // The tag is "GetHead" plus the index, e.g. "GetHead3", which headIndexOf reads back.
    requestChildPicture(pictureKey, this, answerTo(this), kHeadTagPrefix + std::to_string(cardIndex));
}

void KVPUserSelect::onHttpResponse(stage::HttpClient*, stage::HttpResponse* response)
{
    if (response == nullptr)
        return;
    const ServerAnswer answer = readServerAnswer(response);
    // Cleared before the status checks, so a failed sign-out still allows another try.
    if (answer.tag == kLogoutTag)
        logoutWaiting_ = false;
    // A failed transfer is only logged; nothing on the page changes.
    if (response->getResponseCode() != 200) {
        stage::log("response failed");
        stage::log("error buffer:%s", response->getErrorBuffer().c_str());
        return;
    }
    // A server error code, for any tag, removes the loading layer, drops the focus and shows the
    // error dialog.
    if (answer.code != 0) {
        postNotice(kNoticeRemoveLoadingLayer);
        ring_.clear();
        auto* dialog = failedAnswerDialog(answer.code);
        if (dialog != nullptr)
            addChild(dialog);
        return;
    }
    BaseImplement* host = KVPLoginManager::getInstance()->getImplement();
    if (answer.tag == kLogoutTag) {
        // Keeps this page alive to the end of the branch, whatever returnToLoginPage does with it.
        const stage::RefPtr<KVPUserSelect> keep(this);
        if (backButton_ != nullptr)
            backButton_->setTouchEnabled(true);
        if (host != nullptr)
            host->onLogout();
        postNotice(kNoticeRemoveLoadingLayer);
        returnToLoginPage(this);
    } else if (answer.tag == kSelectTag) {
        // The selection answer's token replaces the stored one before the host receives it.
        const std::string token = jsonGetString(answer.document, "tokenId");
        KVPLoginManager::getInstance()->setToken(token);
        if (host != nullptr)
            host->onChildSelected(token);
    } else if (const int index = headIndexOf(answer.tag);
               index >= 0 && index < static_cast<int>(cards_.size())) {
        // The picture text sits under returnData.data.
        const std::string picture = jsonGetString(jsonGetObject(answer.document, "returnData"), "data");
        if (auto* head = dynamic_cast<stage::Sprite*>(cards_[index]->findByPath("background/head")))
            showHeadPicture(head, picture, kHeadScale);
        // Only the last card's answer removes the loading layer, even if answers for other cards
        // arrive after it.
        if (index == static_cast<int>(cards_.size()) - 1)
            postNotice(kNoticeRemoveLoadingLayer);
    }
}

void KVPUserSelect::onRefreshLanguage()
{
    // Removing the old login page below would otherwise release this page mid-call.
    const stage::RefPtr<KVPUserSelect> keep(this);
    stage::Scene* scene = stage::Director::getInstance()->getRunningScene();
    stage::Layer* login = makeScreen(screenMakers().loginPage, "loginPage");
    if (scene == nullptr || login == nullptr)
        return;
    // The new login page goes into the scene with a new choice page on it before the old login
    // page, this page's parent, is removed.
    scene->addChild(login);
    if (auto* page = KVPUserSelect::create())
        login->addChild(page);
    if (stage::Node* oldLogin = getParent())
        oldLogin->removeFromParent();
}
