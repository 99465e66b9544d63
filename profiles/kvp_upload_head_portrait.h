// The picture editor: the chosen picture fitted into the picture area, darkened outside a
// square crop frame that moves and resizes by its corners inside the area. Confirming writes
// the square under the frame as "HeadPortrait.png" in the writable folder, stores its path
// and base64 text in KVPLoginManager and posts "UpdateHead" once the file is written.
#pragma once

#include <string>

#include "formkit/focus_ring.h"
#include "platform/stage/clipping_node.h"
#include "platform/stage/event.h"
#include "platform/stage/layer.h"
#include "platform/stage/sprite.h"
#include "platform/stage/texture2d.h"
#include "platform/stage/ui_widget.h"
#include "profiles/kvp_tailor_box.h"

class KVPUploadHeadPortrait : public stage::Layer {
public:
    static KVPUploadHeadPortrait* create(stage::Texture2D* texture);

    KVPUploadHeadPortrait() = default;
    bool init(stage::Texture2D* texture);
    std::string getDescription() const override { return describeAs("KVPUploadHeadPortrait"); }

    // Renders the area under the frame into "HeadPortrait.png"; the rest follows when the
    // file has been written. A picture that cannot be written is said in a message box, and
    // "add" takes touches again for another try.
    void cropAndSave();
    KVPTailorBox* getBox() const { return m_box; }
    float getFitScale() const { return m_fitScale; }
    const stage::Vec2& getMoved() const { return m_VecMoved; }

    // The focus stops in Tab order, numbered as currentFocus gives them.
    enum Stop { kNoStop = 0, kBackStop, kAddStop };
    int currentFocus() const { return ring_.currentFocus(); }

private:
    void buildEditor();
    bool onTouchBegan(stage::Touch* touch);
    void onTouchMoved(stage::Touch* touch);
    void resize(float grow);
    void moveBy(const stage::Vec2& delta);
    bool staysInside(const stage::Vec2& centre, float halfSide) const;
    void finishUpload(const std::string& path);
    void reportSaveFailure(const std::string& path);
    void close();

    stage::Node* root_ = nullptr;
    stage::Node* panel_ = nullptr;
    KVPTailorBox* m_box = nullptr;
    stage::ui::Widget* addButton_ = nullptr;
    stage::ui::Widget* backButton_ = nullptr;
    stage::Sprite* m_frame = nullptr;
    stage::Node* pictureArea_ = nullptr;
    stage::Node* backMarker_ = nullptr;
    stage::Node* addMarker_ = nullptr;
    stage::Vec2 m_touchStart;
    float boundLeft_ = 0;
    float boundTop_ = 0;
    float boundRight_ = 0;
    float boundBottom_ = 0;
    stage::Vec2 m_VecMoved;
    int m_dragMode = 0;
    FocusRing ring_;
    stage::ClippingNode* m_clipper = nullptr;
    stage::RefPtr<stage::Texture2D> m_texture;
    stage::Sprite* m_picture = nullptr;
    float m_startScale = 1;
    float m_fitScale = 1;
};
