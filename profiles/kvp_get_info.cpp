/*
 * Shows one child of the account as a card and grows a six-ability chart in steps. init copies the
 * child at the given index from the login manager, loads the layout, fills the texts and asks for
 * the picture. A scheduled callback then lengthens the chart's axes every tenth of a second.
 * Network answers arrive in onHttpResponse and are sorted by tag: the picture answer draws the
 * head and stores it in the manager for the edit form, and the child-list answer stores the new
 * list and replaces the page under the card. A RefreshInfo notice re-reads the child at the same
 * index and refills the card.
 */
#include "profiles/kvp_get_info.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "formkit/page_conventions.h"
#include "formkit/page_requests.h"
#include "platform/stage/actions.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/http_response.h"
#include "platform/stage/label.h"
#include "platform/stage/notification_center.h"
#include "platform/stage/ui_helper.h"
#include "profiles/head_picture.h"
#include "profiles/kvp_edit_user.h"
#include "profiles/kvp_user_select.h"
#include "profiles/name_ticker.h"
#include "profiles/profile_notices.h"
#include "shell/child_list.h"
#include "shell/kvp_dialog_board.h"
#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"
#include "shell/server_answer.h"
#include "shell/triangulate_polygon.h"

namespace {

using TouchType = stage::ui::Widget::TouchEventType;

const std::string kFont = "passport/fonts/DFPHaiBaoW12-GB.ttf";
const std::string kHeadTag = "GetHead";
constexpr float kNameFontSize = 45;
constexpr float kClassFontSize = 50;
constexpr float kNameTickerLimit = 180;
constexpr float kClassTickerLimit = 199;
constexpr float kHeadScale = 1.71f;
// Where the picture stands from the middle of its ground.
const stage::Vec2 kHeadOffset(-2, 4);
constexpr float kChartSeconds = 0.1f;
constexpr int kChartStep = 10;
constexpr float kChartRotation = 30;
constexpr int kPointZOrder = 4;
const stage::Color4F kChartColour(0.345f, 1.0f, 0.9921f, 0.5f);

// Axis indices in the order of the card's arrays.
enum Axis { kRhythm = 0, kErrorCorrection, kAccuracy, kSynchronization, kCombo, kExpression };
// The order in which the chart grows its axes and lists its corners.
constexpr std::array<Axis, 6> kCornerOrder{kErrorCorrection, kCombo,    kRhythm,
                                           kSynchronization, kAccuracy, kExpression};

// The corner of an axis at drawn length d, before the chart node's rotation.
stage::Vec2 cornerOf(Axis axis, float d)
{
    // h is the height of an equilateral triangle of side d (d·√3/2), so the six corners lie on a
    // regular hexagon of circumradius d; d = 20 gives h ≈ 17.32 and puts kCombo at (10, 17.32).
    const float h = std::sqrt(d * d - (d / 2) * (d / 2));
    switch (axis) {
    case kErrorCorrection:
        return {-d / 2, h};
    case kCombo:
        return {d / 2, h};
    case kRhythm:
        return {d, 0};
    case kSynchronization:
        return {d / 2, -h};
    case kAccuracy:
        return {-d / 2, -h};
    case kExpression:
        return {-d, 0};
    }
    // Reached only for a value outside the enum; such a corner sits at the centre.
    return {};
}

// The number after the level text's first three characters ("LV.3" gives 3); 0 without one.
double levelScale(const std::string& level)
{
    std::size_t start = 0;
    // Steps over three UTF-8 characters, not three bytes: each step passes a lead byte and then
    // every continuation byte (10xxxxxx), so a multi-byte prefix is skipped whole.
    for (int characters = 0; characters < 3 && start < level.size(); ++characters) {
        ++start;
        while (start < level.size() && (static_cast<unsigned char>(level[start]) & 0xC0) == 0x80)
            ++start;
    }
    const std::string rest = level.substr(start);
    // strtod reads the leading number of the rest and gives 0 when there is none, as for "LV." or
    // an empty level.
    return static_cast<float>(std::strtod(rest.c_str(), nullptr));
}

}  // namespace

KVPGetInfo* KVPGetInfo::create(int childIndex)
{
    return stage::createObject<KVPGetInfo>(childIndex);
}

KVPGetInfo::~KVPGetInfo()
{
    stage::NotificationCenter::getInstance()->removeAllObservers(this);
}

bool KVPGetInfo::init(int childIndex)
{
    if (!Layer::init())
        return false;
    childIndex_ = childIndex;
    // The list is copied and the index checked before use; an index outside the list fails init,
    // so create returns null.
    const std::vector<ChildRecord> children = KVPLoginManager::getInstance()->getChildren();
    if (childIndex < 0 || static_cast<std::size_t>(childIndex) >= children.size())
        return false;
    child_ = children[static_cast<std::size_t>(childIndex)];
    root_ = addLanguageLayout(this, "passport/GetInfo");
    if (root_ == nullptr)
        return false;
    loadLayout();
    if (namePanel_ == nullptr || classPanel_ == nullptr)
        return false;
    // The class panel is not emptied on this first fill; only a refresh passes true.
    fillCard(false);

    // A mouse press anywhere drops the keyboard focus.
    onMouseDownAnywhere(this, [this] { ring_.clear(); });
    onRelease(backButton_, [this] {
        playClickSound();
        goBack();
    });
    onRelease(editButton_, [this] {
        playClickSound();
        openEditForm();
    });
    listenToKeys(
        this, [this](stage::EventKeyboard::KeyCode code, stage::Event* event) { onKeyPressed(code, event); });

    // The chart starts at radius 0, and the first tick raises it to 10, so the axes appear in
    // 10-unit steps until each reaches its own length.
    buildChart();
    pointShown_.fill(false);
    chartRadius_ = 0;
    // The named callback repeats every kChartSeconds; openEditForm stops it with
    // unscheduleAllCallbacks.
    schedule([this](float) { growChart(); }, kChartSeconds, "growChart");
    return true;
}

void KVPGetInfo::loadLayout()
{
    stage::Node* board = root_->seekByName("openNotebook");
    headPicture_ = dynamic_cast<stage::Sprite*>(root_->seekByName("headprotrait"));
    backButton_ = stage::ui::Helper::seekWidgetByName(root_, "back");
    editButton_ = stage::ui::Helper::seekWidgetByName(root_, "edit");
    backRing_ = backButton_ != nullptr ? backButton_->getChildByName("tab1") : nullptr;
    editRing_ = editButton_ != nullptr ? editButton_->getChildByName("tab2") : nullptr;
    sexText_ = dynamic_cast<stage::ui::Text*>(root_->seekByName("sexualDistinction"));
    ageText_ = dynamic_cast<stage::ui::Text*>(root_->seekByName("age"));
    namePanel_ = root_->seekByName("PanelName");
    classPanel_ = root_->seekByName("PanelClass");
    using Key = stage::EventKeyboard::KeyCode;
    const auto edit = [this](Key) {
        playClickSound();
        openEditForm();
    };
    // Tab walks back, then edit. The edit action is also given for kNoStop, and Escape goes back
    // like the back button.
    ring_.setStops({buttonStop(kBackStop, backRing_,
                               [this](Key) {
                                   playClickSound();
                                   goBack();
                               }),
                    buttonStop(kEditStop, editRing_, edit)},
                   kNoStop, edit);
    ring_.setEscape([this] {
        playClickSound();
        goBack();
    });
    ring_.setWakingButtons({backButton_, editButton_});
    ring_.clear();
    centreBoard(board);
    // Copied in Axis order, so abilityValues_[kCombo] holds the child's combo value; buildChart
    // turns these values into axis lengths.
    abilityValues_ = {child_.rhythm,          child_.errorCorrection, child_.accuracy,
                      child_.synchronization, child_.combo,           child_.expression};
    levelText_ = child_.level;
    // The destructor removes this observer. The edit form's save or back posts this notice.
    stage::NotificationCenter::getInstance()->addObserver(
        this, [this](stage::Ref*) { onRefreshInfo(); }, kNoticeRefreshInfo, nullptr);
}

void KVPGetInfo::fillCard(bool clearClassPanel)
{
    const bool chinese = KVPLoginManager::getInstance()->getLanguage() == kLanguageChinese;
    // Every fill asks again for the picture by the child's ico key, so a refresh also redraws the
    // head.
    pictureKey_ = child_.ico;
    requestHeadPicture();

    // The name panel is always emptied first, so a refresh does not stack a second name label.
    namePanel_->removeAllChildren();
    auto* name = stage::Label::createWithTTF(child_.realName, kFont, kNameFontSize);
    name->setTextColor(kPanelTextColour);
    showInPanel(this, namePanel_, name, "name1", kNameTickerLimit);

    if (clearClassPanel)
        classPanel_->removeAllChildren();
    std::string className = child_.gradeName;
    if (className.empty())
        className = chinese ? "未加入班级" : "No Class";
    auto* classLabel = stage::Label::createWithTTF(className, kFont, kClassFontSize);
    classLabel->setTextColor(kPanelTextColour);
    showInPanel(this, classPanel_, classLabel, "class2", kClassTickerLimit);

    if (ageText_ != nullptr)
        ageText_->setString(std::to_string(child_.age) + (chinese ? "岁" : " years old"));
    if (sexText_ != nullptr) {
        std::string sex;
        // A sex value other than "1" or "0" leaves the text empty.
        if (child_.sex == "1")
            sex = chinese ? "男" : "male";
        if (child_.sex == "0")
            sex = chinese ? "女" : "female";
        sexText_->setString(sex);
    }
}

void KVPGetInfo::buildChart()
{
    chartScale_ = levelScale(levelText_);
    // A level without a positive number gives no scale: the card shows no chart rather than
    // axes of infinite length.
    if (!(chartScale_ > 0) || !std::isfinite(chartScale_)) {
        chartScale_ = 0;
        return;
    }
    for (std::size_t axis = 0; axis < axisLengths_.size(); ++axis) {
        // 0.96 · 0.8 · 0.125 = 0.096, so length = value · 0.096 / scale + 19.2. A value of 100 at
        // level 3 gives 3.2 + 19.2 = 22.4, and a value of 0 still gives 19.2.
        const double length = abilityValues_[axis] * 0.96 * 0.8 * 0.125 / chartScale_ + 19.2;
        axisLengths_[axis] = static_cast<float>(length);
    }
    stage::Node* board = root_->seekByName("openNotebook");
    stage::Node* background = root_->seekByName("sixpowerBackground");
    // Without the board or the background there is nowhere to draw, so the scale is zeroed and
    // hasChart reports false.
    if (board == nullptr || background == nullptr) {
        chartScale_ = 0;
        return;
    }
    chartNode_ = stage::DrawNode::create(2);
    // The chart node carries the rotation, so cornerOf works in unrotated coordinates and all
    // corners turn together by 30 degrees.
    chartNode_->setRotation(kChartRotation);
    chartNode_->setPosition(background->getPosition());
    board->addChild(chartNode_);
}

void KVPGetInfo::growChart()
{
    if (chartNode_ == nullptr)
        return;
    chartRadius_ += kChartStep;
    const auto radius = static_cast<float>(chartRadius_);
    std::vector<stage::Vec2> corners;
    for (const Axis axis : kCornerOrder) {
        const float length = axisLengths_[axis];
        // Each axis is drawn at the smaller of its length and the current radius; an axis of 22.4
        // is drawn at 10, then 20, then at full length from the third tick on.
        const float drawn = length > radius ? radius : length;
        const stage::Vec2 corner = cornerOf(axis, drawn);
        // The point is added once per axis, on the first tick where the radius reaches that axis's
        // length; pointShown_ stops duplicates on later ticks.
        if (!(length > radius) && !pointShown_[axis]) {
            auto* point = stage::Sprite::create("passport/image/login/getInfo/point.png");
            point->setPosition(corner);
            chartNode_->addChild(point, kPointZOrder);
            point->runAction(
                stage::Sequence::create({stage::DelayTime::create(0.1f), stage::ScaleTo::create(0.2f, 1.3f),
                                         stage::ScaleTo::create(0.2f, 1.0f)}));
            pointShown_[axis] = true;
        }
        // Corners are pushed in kCornerOrder, which walks around the hexagon, so the list forms a
        // simple polygon for triangulatePolygon.
        corners.push_back(corner);
    }
    std::vector<stage::Vec2> triangles;
    triangulatePolygon(corners, triangles);
    // The node is cleared before redrawing, so each tick shows only the current polygon; once
    // every axis is full, later ticks redraw the same shape.
    chartNode_->clear();
    // Triangles come as flat triples of points; one or two trailing points are not drawn.
    for (std::size_t at = 0; at + 2 < triangles.size(); at += 3) {
        chartNode_->drawTriangle(triangles[at], triangles[at + 1], triangles[at + 2], kChartColour);
    }
}

void KVPGetInfo::goBack()
{
    // An error answer removes this loading layer; the child-list answer instead replaces the page.
    postNotice(kNoticeCreateLoadingLayer);
    requestChildList();
}

void KVPGetInfo::openEditForm()
{
    // Stops the chart's growth tick, and any other callback of the card, before the form opens
    // over it.
    unscheduleAllCallbacks();
    // The picture passed is whatever the manager holds, which the head answer sets. A null form,
    // as for a bad index, is not added.
    if (auto* form = KVPEditUser::create(childIndex_, KVPLoginManager::getInstance()->getChildHead()))
        addChild(form);
}

void KVPGetInfo::requestHeadPicture()
{
    requestChildPicture(pictureKey_, this, answerTo(this), kHeadTag);
}

void KVPGetInfo::requestChildList()
{
    ::requestChildList(this, answerTo(this));
}

void KVPGetInfo::onHttpResponse(stage::HttpClient*, stage::HttpResponse* response)
{
    // A missing response or a status other than 200 is dropped with no message and no loading
    // layer removed.
    if (response == nullptr || response->getResponseCode() != 200)
        return;
    const ServerAnswer answer = readServerAnswer(response);
    // A non-zero server code removes the loading layer, clears focus and shows the matching
    // failure dialog, whichever request it answers.
    if (answer.code != 0) {
        postNotice(kNoticeRemoveLoadingLayer);
        ring_.clear();
        auto* dialog = failedAnswerDialog(answer.code);
        if (dialog != nullptr)
            addChild(dialog);
        return;
    }
    if (answer.tag == kHeadTag) {
        postNotice(kNoticeRemoveLoadingLayer);
        const std::string picture = jsonGetString(jsonGetObject(answer.document, "returnData"), "data");
        KVPLoginManager::getInstance()->setChildHead(picture);
        if (headPicture_ != nullptr) {
            // The picture is centred on its parent ground, then nudged by kHeadOffset.
            showHeadPicture(headPicture_, picture, kHeadScale);
            if (const stage::Node* ground = headPicture_->getParent()) {
                const stage::Size size = ground->getContentSize();
                headPicture_->setPosition(size.width / 2 + kHeadOffset.x, size.height / 2 + kHeadOffset.y);
            }
        }
    } else if (answer.tag == kChildrenListTag) {
        // The child list is parsed from the raw response body rather than from the answer already
        // read.
        const std::vector<char>& data = response->getResponseData();
        KVPLoginManager::getInstance()->setChildren(
            parseChildList(std::string(data.data(), data.size()).c_str()));
        // The page under the card is rebuilt from the new list.
        KVPUserSelect::replaceUnder(this);
    }
}

void KVPGetInfo::onRefreshInfo()
{
    const std::vector<ChildRecord> children = KVPLoginManager::getInstance()->getChildren();
    // The same index is read again, so if the list changed order the card shows whatever child now
    // stands at that index.
    if (childIndex_ < 0 || static_cast<std::size_t>(childIndex_) >= children.size()) {
        // The child is no longer in the list: the card closes instead of showing another one.
        removeFromParent();
        return;
    }
    child_ = children[static_cast<std::size_t>(childIndex_)];
    fillCard(true);
}
