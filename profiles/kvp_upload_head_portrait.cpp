/*
 * Lets the user move and resize a square crop frame over a picture, then saves the square as the
 * new head picture. buildEditor fits the picture into its area, darkens everything outside the
 * frame with an inverted clipping node and records the area's screen bounds. Touches then grab a
 * corner to resize from or the inside to move, and every change is checked against those bounds.
 * cropAndSave renders the picture area alone into a screen-sized texture, copies the square under
 * the frame into a smaller one and writes it; the write's callback passes the file to
 * finishUpload, which stores it in the login manager, posts UpdateHead and closes the editor.
 */
#include "profiles/kvp_upload_head_portrait.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formkit/page_conventions.h"
#include "formkit/page_requests.h"
#include "platform/os/dialogs.h"
#include "platform/stage/base64.h"
#include "platform/stage/director.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/file_utils.h"
#include "platform/stage/log.h"
#include "platform/stage/render_texture.h"
#include "platform/stage/ui_helper.h"
#include "profiles/profile_notices.h"
#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"

namespace {

const std::string kFolder = "passport/image/login/uploadHeadPortrait/";
const std::string kHeadFile = "HeadPortrait.png";
// Converts panel units to screen units throughout: the half side of 285 becomes about 138.2 on
// screen.
constexpr float kBoardScale = 0.485f;
// The frame's screen half side at factor 1.
constexpr float kScreenHalfSide = KVPTailorBox::kBaseHalfSide * kBoardScale;
// A shrinking resize may not take the factor to this value or below; growing is limited only by
// the bounds.
constexpr float kSmallestFactor = 0.2f;

// Numbers the screen captures of the program's run.
int screenshotCounter = 0;

}  // namespace

KVPUploadHeadPortrait* KVPUploadHeadPortrait::create(stage::Texture2D* texture)
{
    return stage::createObject<KVPUploadHeadPortrait>(texture);
}

bool KVPUploadHeadPortrait::init(stage::Texture2D* texture)
{
    // A null or empty texture fails init, so create returns null and nothing is shown.
    if (!Layer::init() || texture == nullptr || texture->isEmpty())
        return false;
    root_ = addLanguageLayout(this, "UploadHeadPortrait");
    if (root_ == nullptr)
        return false;
    m_texture = texture;
    buildEditor();
    if (pictureArea_ == nullptr)
        return false;

    onMouseDownAnywhere(this, [this] { ring_.clear(); });
    onRelease(addButton_, [this] {
        playClickSound();
        // The add button stays disabled while the save runs; only reportSaveFailure enables it
        // again.
        addButton_->setTouchEnabled(false);
        cropAndSave();
    });
    onRelease(backButton_, [this] { close(); });
    using Key = stage::EventKeyboard::KeyCode;
    const auto save = [this](Key) {
        playClickSound();
        cropAndSave();
    };
    ring_.setStops({buttonStop(kBackStop, backMarker_, [this](Key) { close(); }),
                    buttonStop(kAddStop, addMarker_, save)},
                   kNoStop, save);
    ring_.setEscape([this] { close(); });
    listenToKeys(this, [this](Key code, stage::Event* event) { ring_.onKeyPressed(code, event); });
    auto* touches = stage::EventListenerTouchOneByOne::create();
    // Touches are swallowed and onTouchBegan always claims them, so no touch reaches the layers
    // below while the editor is open.
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](stage::Touch* touch, stage::Event*) { return onTouchBegan(touch); };
    touches->onTouchMoved = [this](stage::Touch* touch, stage::Event*) { onTouchMoved(touch); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);
    return true;
}

void KVPUploadHeadPortrait::buildEditor()
{
    panel_ = root_->seekByName("openNotebook");
    if (panel_ == nullptr)
        return;
    // The backdrop keeps touches from the form below but lets the editor's own drag have them.
    if (auto* backdrop = dynamic_cast<stage::ui::Widget*>(root_->getChildByName("Panel")))
        backdrop->setSwallowTouches(false);
    addButton_ = stage::ui::Helper::seekWidgetByName(panel_, "add");
    backButton_ = stage::ui::Helper::seekWidgetByName(panel_, "back");
    pictureArea_ = panel_->seekByName("blackgroundsmall");
    if (pictureArea_ == nullptr)
        return;
    backMarker_ = backButton_ != nullptr ? backButton_->getChildByName("tab1") : nullptr;
    addMarker_ = addButton_ != nullptr ? addButton_->getChildByName("tab2") : nullptr;
    for (stage::Node* marker : {backMarker_, addMarker_}) {
        if (marker != nullptr)
            marker->setVisible(false);
    }

    const stage::Size area = pictureArea_->getContentSize();
    const stage::Size picture = m_texture->getContentSize();
    // The picture is scaled to fit the area whole: an 800×400 picture in a 400×300 area takes
    // min(0.5, 0.75) = 0.5.
    m_fitScale = std::min(area.width / picture.width, area.height / picture.height);
    m_picture = stage::Sprite::createWithTexture(m_texture.get());
    m_picture->setScale(m_fitScale);
    m_picture->setAnchorPoint(stage::Vec2(0.5f, 0.5f));
    m_picture->setPosition(area.width / 2, area.height / 2);
    pictureArea_->addChild(m_picture);

    // Darkens the picture area outside the frame.
    m_frame = stage::Sprite::create(kFolder + "frame.png");
    m_frame->setAnchorPoint(stage::Vec2(0.5f, 0.5f));
    m_frame->setPosition(pictureArea_->getPosition());
    // The frame sprite is the stencil. Inverted, the clipper draws its shade only outside the
    // frame's shape, and with threshold 0 every pixel with alpha above 0 is part of the stencil.
    m_clipper = stage::ClippingNode::create(m_frame);
    m_clipper->setInverted(true);
    m_clipper->setAlphaThreshold(0);
    auto* shade = stage::Sprite::create(kFolder + "clipping.png");
    shade->setAnchorPoint(stage::Vec2(0.5f, 0.5f));
    shade->setPosition(pictureArea_->getPosition());
    m_clipper->addChild(shade, 1);
    panel_->addChild(m_clipper);

    m_box = KVPTailorBox::create();
    m_box->setCenter(pictureArea_->getPositionX(), pictureArea_->getPositionY());
    // The high z-order keeps the frame's sprites above the shade.
    panel_->addChild(m_box, 100);
    // The bounds are read only after the board is centred, since they are screen positions.
    centreBoard(panel_);

    // The frame stays strictly inside the picture area as the screen shows it.
    const stage::Rect box = pictureArea_->getBoundingBox();
    const stage::Vec2 lowLeft = panel_->convertToWorldSpace(stage::Vec2(box.getMinX(), box.getMinY()));
    const stage::Vec2 highRight = panel_->convertToWorldSpace(stage::Vec2(box.getMaxX(), box.getMaxY()));
    boundLeft_ = lowLeft.x;
    boundBottom_ = lowLeft.y;
    boundRight_ = highRight.x;
    boundTop_ = highRight.y;
}

// ---- Moving and resizing

bool KVPUploadHeadPortrait::staysInside(const stage::Vec2& centre, float halfSide) const
{
    // The comparisons are strict: a frame touching the area's edge counts as outside, so a gap
    // always remains.
    return boundRight_ > centre.x + halfSide && boundLeft_ < centre.x - halfSide &&
        boundTop_ > centre.y + halfSide && boundBottom_ < centre.y - halfSide;
}

bool KVPUploadHeadPortrait::onTouchBegan(stage::Touch* touch)
{
    // m_dragMode records what the touch grabbed: 1 to 4 for the corner in corner() order, 5 for
    // the frame's inside, 0 for nothing. Corners are tested first because they reach past the
    // frame rectangle, and the first matching corner wins.
    const stage::Vec2 point = panel_->convertToNodeSpace(touch->getLocation());
    m_touchStart = point;
    // The starting factor is kept because resize measures the change from where the drag began,
    // not from the last move.
    m_startScale = m_box->getFactor();
    m_dragMode = 0;
    for (int corner = 0; corner < 4; ++corner) {
        if (m_dragMode == 0 && m_box->corner(corner)->getBoundingBox().containsPoint(point))
            m_dragMode = corner + 1;
    }
    if (m_dragMode == 0 && m_box->getFrameRect().containsPoint(point))
        m_dragMode = 5;
    // Returns true even on a miss, so the listener keeps every touch.
    return true;
}

void KVPUploadHeadPortrait::onTouchMoved(stage::Touch* touch)
{
    if (m_dragMode == 5) {
        // Moving uses each move's own delta, so the frame follows the finger step by step.
        moveBy(touch->getDelta());
        return;
    }
    if (m_dragMode < 1 || m_dragMode > 4)
        return;
    const stage::Vec2 point = panel_->convertToNodeSpace(touch->getLocation());
    // Offsets from the touch start, converted to screen units. A zero on either axis skips the
    // move, so a purely horizontal or vertical drag does not resize.
    const float dx = (point.x - m_touchStart.x) * kBoardScale;
    const float dy = (point.y - m_touchStart.y) * kBoardScale;
    if (dx == 0 || dy == 0)
        return;
    // Outward directions of the corners: top-left, top-right, bottom-right, bottom-left.
    static constexpr float kOutX[4] = {-1, 1, 1, -1};
    static constexpr float kOutY[4] = {1, 1, -1, -1};
    // A corner moving away from the frame's centre on an axis counts as outward on that axis; for
    // example, the top-right corner dragged by (+9.7, +3.9) screen units is outward on both axes
    // and resizes by 9.7.
    const bool xOut = dx * kOutX[m_dragMode - 1] > 0;
    const bool yOut = dy * kOutY[m_dragMode - 1] > 0;
    const float ax = std::fabs(dx);
    const float ay = std::fabs(dy);
    if (xOut && yOut) {
        // When both offsets are equal, the frame is left as it is.
        if (ax != ay)
            resize(std::max(ax, ay));
    } else if (xOut) {
        resize(ax);
    } else if (yOut) {
        resize(ay);
    } else {
        // A corner moving inward on both axes shrinks the frame: by the larger offset at the
        // top-right corner and by the smaller one at the others.
        resize(-(m_dragMode == 2 ? std::max(ax, ay) : std::min(ax, ay)));
    }
}

// grow > 0 grows the frame's screen half side by grow from where the drag began, < 0 shrinks it.
void KVPUploadHeadPortrait::resize(float grow)
{
    // Example: a start factor of 1 and a grow of 13.82 give (138.22 + 13.82) / 138.22 ≈ 1.1.
    const float factor = (m_startScale * kScreenHalfSide + grow) / kScreenHalfSide;
    const stage::Vec2 centre = panel_->convertToWorldSpace(m_box->getCenter());
    // A size that would leave the bounds, or a shrink to 0.2 or less, is ignored entirely rather
    // than clamped.
    if (!staysInside(centre, factor * kScreenHalfSide) || (grow < 0 && factor <= kSmallestFactor))
        return;
    m_box->setFactor(factor);
    // The stencil is scaled along with the box, so the clear hole matches the frame.
    m_frame->setScale(factor);
}

void KVPUploadHeadPortrait::moveBy(const stage::Vec2& delta)
{
    // delta is in screen units, so the check runs in screen space; the result is converted back to
    // panel space for the box and to clipper space for the stencil.
    const stage::Vec2 centre = panel_->convertToWorldSpace(m_box->getCenter()) + delta;
    if (!staysInside(centre, m_box->getHalfSide() * kBoardScale))
        return;
    const stage::Vec2 inPanel = panel_->convertToNodeSpace(centre);
    m_box->setCenter(inPanel.x, inPanel.y);
    m_frame->setPosition(m_clipper->convertToNodeSpace(centre));
    // m_VecMoved only adds up the moves for the log.
    m_VecMoved = m_VecMoved + delta;
    stage::log("m_VecMoved.x %f | m_VecMoved.y %f", m_VecMoved.x, m_VecMoved.y);
}

// ---- Cropping

void KVPUploadHeadPortrait::cropAndSave()
{
    stage::Director* director = stage::Director::getInstance();
    const stage::Size visible = director->getVisibleSize();
    stage::RefPtr<stage::RenderTexture> capture(
        stage::RenderTexture::create(static_cast<int>(visible.width), static_cast<int>(visible.height)));
    const float halfSide = m_box->getHalfSide();
    // The crop is square, sized at the frame's panel half side less 5 and truncated: factor 1
    // gives 280.
    const int side = static_cast<int>(halfSide - 5);
    stage::RefPtr<stage::RenderTexture> crop(stage::RenderTexture::create(side, side));
    if (!capture || !crop)
        return;

    // Only the picture area and its picture, drawn where the screen shows them.
    const stage::Vec2 areaOnScreen = panel_->convertToWorldSpace(pictureArea_->getPosition());
    const stage::Vec2 areaPosition = pictureArea_->getPosition();
    const float areaScale = pictureArea_->getScale();
    capture->beginWithClear(0, 0, 0, 0);
    // For one visit the area is moved to its screen position and given its screen scale, so only
    // the area and its picture are drawn into the capture, where the screen shows them; afterwards
    // it is put back.
    pictureArea_->setPosition(areaOnScreen);
    pictureArea_->setScale(kBoardScale * areaScale);
    pictureArea_->visit();
    pictureArea_->setPosition(areaPosition);
    pictureArea_->setScale(areaScale);
    capture->end();

    // The square under the frame, centred in the crop.
    const stage::Vec2 frameOnScreen = panel_->convertToWorldSpace(m_box->getCenter());
    stage::RefPtr<stage::Sprite> shot(stage::Sprite::createWithTexture(capture->getTexture()));
    shot->setFlippedY(true);
    shot->setAnchorPoint(stage::Vec2(0.5f, 0.5f));
    // The shot's centre is placed at the crop's centre less the frame's offset from the screen
    // centre. A 1280×720 screen, a frame centre of (700, 400) and a side of 280 give (80, 100),
    // which puts the frame's centre in the middle of the crop.
    shot->setPosition(side / 2.0f - (frameOnScreen.x - visible.width / 2),
                      side / 2.0f - (frameOnScreen.y - visible.height / 2));
    crop->beginWithClear(0, 0, 0, 0);
    shot->visit();
    crop->end();

    // The numbered capture is kept only until it is written, then deleted: a child's photo
    // does not stay behind in the writable folder.
    ++screenshotCounter;
    std::array<char, 32> captureName{};
    // A counter of 7 gives "res/ScreenShot_0007.png".
    std::snprintf(captureName.data(), captureName.size(), "res/ScreenShot_%04d.png", screenshotCounter);
    stage::FileUtils* files = stage::FileUtils::getInstance();
    // The res/ folder under the writable path is made before the write. The write's callback holds
    // capture, so its texture outlives this method, and removes the file once it is written.
    files->createDirectory(files->getWritablePath() + "res/");
    // The crop is drawn from the capture's texture, so a capture that is not written loses nothing.
    const bool captured = capture->saveToFile(captureName.data(), true,
                                              [capture](stage::RenderTexture*, const std::string& path) {
                                                  stage::log("icon upload is completed");
                                                  stage::FileUtils::getInstance()->removeFile(path);
                                              });
    if (!captured)
        stage::log("the screen capture %s could not be written", captureName.data());
    // The picture goes on only once the file has been written.
    const std::weak_ptr<const void> alive = getAliveToken();
    const bool saved = crop->saveToFile(kHeadFile, true,
                                        [this, alive, crop](stage::RenderTexture*, const std::string& path) {
                                            if (!alive.expired())
                                                finishUpload(path);
                                        });
    // A write that cannot start is reported at once; a write that starts but leaves an empty file
    // is caught in finishUpload.
    if (!saved)
        reportSaveFailure(kHeadFile);
}

void KVPUploadHeadPortrait::finishUpload(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = stage::FileUtils::getInstance()->getDataFromFile(path);
    // An empty read counts as a failed save.
    if (bytes.empty()) {
        reportSaveFailure(path);
        return;
    }
    KVPLoginManager* signIn = KVPLoginManager::getInstance();
    signIn->setHeadImagePath(path);
    // The manager gets both the file path and its base64 bytes before UpdateHead is posted.
    signIn->setHeadImageData(stage::base64Encode(bytes));
    postNotice(kNoticeUpdateHead);
    // The reference keeps the editor alive until the method ends, even if removeFromParent
    // releases its last owner.
    const stage::RefPtr<KVPUploadHeadPortrait> keep(this);
    removeFromParent();
}

void KVPUploadHeadPortrait::reportSaveFailure(const std::string& path)
{
    // The form keeps its picture and the user may try again.
    stage::log("the cropped picture could not be written to %s", path.c_str());
    const bool chinese = KVPLoginManager::getInstance()->getLanguage() == kLanguageChinese;
    os::showMessageBox(chinese ? "头像没能保存，请再试一次。"
                               : "The picture could not be saved. Please try again.",
                       chinese ? "图片" : "Picture", os::MessageIcon::Warning);
    if (addButton_ != nullptr)
        addButton_->setTouchEnabled(true);
}

void KVPUploadHeadPortrait::close()
{
    playClickSound();
    // Holds the editor until the method ends, across removeFromParent.
    const stage::RefPtr<KVPUploadHeadPortrait> keep(this);
    removeFromParent();
}
