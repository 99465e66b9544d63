/*
 * Turns a JSON layout file into a node tree, and separately into a key-frame timeline for that
 * tree. NodeBuilder walks the objects depth-first: it resolves each "type", logs keys it does not
 * know, creates the node, applies common, widget and type-specific properties, then builds and
 * adds the children. TimelineBuilder walks the same objects in the same child order and numbers
 * nodes in visit order, root first, so each track names its node by that number. It also records
 * the highest frame seen, which becomes the duration. Format errors surface as FileFormatError,
 * which both public entry points catch, log and turn into null.
 */
#include "platform/stage/cs_loader.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string_view>

#include <rapidjson/document.h>

#include "platform/stage/file_utils.h"
#include "platform/stage/internal/json_reader.h"
#include "platform/stage/log.h"
#include "platform/stage/particle_system.h"
#include "platform/stage/sprite.h"
#include "platform/stage/ui_button.h"
#include "platform/stage/ui_check_box.h"
#include "platform/stage/ui_image_view.h"
#include "platform/stage/ui_list_view.h"
#include "platform/stage/ui_text.h"

namespace stage {
namespace {

using internal::FileFormatError;
using internal::KeySet;
using rapidjson::Value;
using Reader = internal::JsonReader;

// Keys accepted on every node object. Unknown keys are only logged, never rejected. "frames" is
// listed because the timeline reads it; the node builder only checks that it is an array.
const KeySet kNodeKeys = {"type",  "name",     "tag",     "zOrder",  "position", "anchor",   "size",
                          "scale", "rotation", "visible", "opacity", "color",    "children", "frames"};
// Accepted only on the top-level object, where TimelineBuilder::readRoot reads them.
const KeySet kRootKeys = {"frameRate", "timelines"};
// Accepted only where isWidgetType holds; applyWidget applies them only when the created node
// really is a ui::Widget.
const KeySet kWidgetKeys = {"touchEnabled", "enabled", "bright", "highlighted", "swallowTouches"};
const KeySet kLayoutKeys = {"backgroundImage", "backgroundColor", "backgroundOpacity", "clipping"};
const KeySet kScrollKeys = {"direction", "bounce", "innerSize", "scrollBar"};
// Unlike kScrollKeys, list views take "itemsMargin" and have no "innerSize".
const KeySet kListKeys = {"direction", "bounce", "scrollBar", "itemsMargin"};
// Each accepted "type" with its own extra keys. typeOf rejects any type missing here, so the at()
// lookup in warnUnknownKeys always finds an entry. Button accepts both "fontSize" and
// "titleFontSize".
const std::map<std::string_view, KeySet> kTypeKeys = {
    {"Node", {}},
    {"Sprite", {"image"}},
    {"Particle", {"file"}},
    {"Layout", kLayoutKeys},
    {"Panel", kLayoutKeys},
    {"Button",
     {"normal", "pressed", "disabled", "title", "titleColor", "titleFontSize", "fontSize", "titleFont",
      "pressedZoom"}},
    {"CheckBox",
     {"background", "backgroundSelected", "cross", "backgroundDisabled", "crossDisabled", "selected"}},
    {"Text", {"text", "font", "fontSize", "textColor", "hAlign", "vAlign", "areaSize"}},
    {"ImageView", {"image"}},
    {"ScrollView", kScrollKeys},
    {"ListView", kListKeys},
};
// Keys a key-frame object may hold; readFrames logs any others and goes on.
const KeySet kFrameKeys = {"frame", "position", "scale", "rotation", "opacity", "color", "visible", "tween"};

// Decides by name only, for key checking: every accepted type except these three may use the
// widget keys.
bool isWidgetType(std::string_view type)
{
    return type != "Node" && type != "Sprite" && type != "Particle";
}

// A file name or {"frame": name}.
ui::Picture readPicture(const Reader& reader, const Value& value, const char* key)
{
    // Only an object whose single member is "frame" names a sheet frame. {"frame": "a", "x": 1} is
    // not treated as a frame; it reaches the string check and is reported.
    if (value.IsObject() && value.MemberCount() == 1 && value.HasMember("frame")) {
        return ui::Picture{reader.string(value["frame"], key), ui::TextureResType::PLIST};
    }
    if (!value.IsString())
        reader.fail(std::string("\"") + key + "\" must be a file name or {\"frame\": name}");
    return ui::Picture{reader.string(value, key), ui::TextureResType::LOCAL};
}

// A node without "type" is a plain Node.
std::string typeOf(const Reader& reader, const Value& json)
{
    const Value* type = reader.find(json, "type");
    if (type == nullptr)
        return "Node";
    const std::string name = reader.string(*type, "type");
    // An unknown type is an error, while an unknown key is only logged.
    if (kTypeKeys.count(name) == 0)
        reader.fail("no node type \"" + name + "\"");
    return name;
}

// The children of a node object in the order the tree keeps them: by z-order, then as written.
std::vector<const Value*> childrenInTreeOrder(const Reader& reader, const Value& json)
{
    // Holds pointers into the document, which must outlive the returned vector.
    std::vector<const Value*> children;
    const Value* list = reader.find(json, "children");
    // An absent "children" means a leaf. A present non-array, or any non-object element, is
    // reported.
    if (list == nullptr)
        return children;
    if (!list->IsArray())
        reader.fail("\"children\" must be an array of node objects");
    for (const Value& child : list->GetArray()) {
        if (!child.IsObject())
            reader.fail("\"children\" must be an array of node objects");
        children.push_back(&child);
    }
    // A child without "zOrder" counts as 0. The value is looked up again on every comparison.
    const auto zOrder = [&reader](const Value* child) {
        const Value* z = reader.find(*child, "zOrder");
        return z == nullptr ? 0 : reader.integer(*z, "zOrder");
    };
    // stable_sort keeps file order among equal z-orders. For example, children A, B, C with
    // z-orders 1, 0, 1 come out as B, A, C.
    std::stable_sort(children.begin(), children.end(),
                     [&zOrder](const Value* a, const Value* b) { return zOrder(a) < zOrder(b); });
    return children;
}

// Builds one node tree. Its only state is the file name, used to prefix log and error messages.
class NodeBuilder {
public:
    explicit NodeBuilder(std::string filename)
        : filename_(std::move(filename))
    {
    }

    // path names the node in messages, e.g. "root/panel/ok". isRoot is true only for the top call,
    // so the root keys are accepted only there.
    RefPtr<Node> build(const Value& json, bool isRoot, const std::string& path)
    {
        const Reader reader(filename_ + ": node " + path);
        const std::string type = typeOf(reader, json);
        warnUnknownKeys(json, type, isRoot, path);
        // The steps run in order: create, then common properties, then widget flags, then
        // type-specific ones. Type settings therefore see the size and anchor already set.
        RefPtr<Node> node = create(reader, json, type);
        applyCommon(reader, json, node.get());
        applyWidget(reader, json, node.get());
        applyType(reader, json, node.get());
        for (const Value* childJson : childrenInTreeOrder(reader, json)) {
            // Each child is fully built, with its own subtree, before it is added to this node.
            RefPtr<Node> child = build(*childJson, false, path + "/" + nameOf(*childJson));
            // Checked on the finished child. A non-widget item in a list view fails the whole
            // file.
            if (type == "ListView" && dynamic_cast<ui::Widget*>(child.get()) == nullptr) {
                reader.fail("a list view's items must be widgets");
            }
            const Value* z = reader.find(*childJson, "zOrder");
            // The z-order is also given to addChild. The sort above only fixes the order in which
            // equal z-orders are added.
            node->addChild(child.get(), z == nullptr ? 0 : reader.integer(*z, "zOrder"));
        }
        return node;
    }

private:
    // Used only for building paths. A missing or non-string name gives "?", so the path stays
    // readable, and the name itself is checked later by applyCommon.
    static std::string nameOf(const Value& json)
    {
        const auto found = json.FindMember("name");
        return found != json.MemberEnd() && found->value.IsString() ? found->value.GetString() : "?";
    }

    void warnUnknownKeys(const Value& json, const std::string& type, bool isRoot,
                         const std::string& path) const
    {
        // Cannot throw for a missing type, because typeOf has already rejected any type not in
        // kTypeKeys.
        const KeySet& typeKeys = kTypeKeys.at(type);
        for (const auto& member : json.GetObject()) {
            const std::string_view key(member.name.GetString(), member.name.GetStringLength());
            const bool known = kNodeKeys.count(key) != 0 || typeKeys.count(key) != 0 ||
                (isRoot && kRootKeys.count(key) != 0) || (isWidgetType(type) && kWidgetKeys.count(key) != 0);
            if (!known)
                log("stage: %s: node %s: unknown key \"%s\" ignored", filename_.c_str(), path.c_str(),
                    key.data());
        }
    }

    // Pictures come first: a sprite takes its picture's size unless "size" gives another.
    static RefPtr<Node> create(const Reader& reader, const Value& json, const std::string& type)
    {
        if (type == "Sprite")
            return createSprite(reader, json);
        // An absent or empty "file" also gives an empty particle system.
        if (type == "Particle") {
            // A particle file that is not installed yet gives a system without particles, quietly.
            const Value* file = reader.find(json, "file");
            const std::string name = file == nullptr ? "" : reader.string(*file, "file");
            if (name.empty() || !FileUtils::getInstance()->isFileExist(name))
                return ParticleSystemQuad::create();
            return ParticleSystemQuad::create(name);
        }
        // "Layout" and "Panel" make the same class and accept the same keys.
        if (type == "Layout" || type == "Panel")
            return ui::Layout::create();
        if (type == "Button")
            return ui::Button::create();
        if (type == "CheckBox")
            return ui::CheckBox::create();
        if (type == "Text")
            return ui::Text::create();
        if (type == "ImageView")
            return ui::ImageView::create();
        if (type == "ScrollView")
            return ui::ScrollView::create();
        if (type == "ListView")
            return ui::ListView::create();
        // Only "Node" reaches here, since typeOf rejected every unlisted type.
        return Node::create();
    }

    // Without "image" the sprite starts with no picture. Otherwise the picture's type chooses
    // between a sheet frame and a file.
    static RefPtr<Node> createSprite(const Reader& reader, const Value& json)
    {
        const Value* image = reader.find(json, "image");
        if (image == nullptr)
            return Sprite::create();
        const ui::Picture picture = readPicture(reader, *image, "image");
        return Sprite::createInstalledOrPlaceholder(
            picture.name,
            picture.type == ui::TextureResType::PLIST ? PictureKind::SheetFrame : PictureKind::File);
    }

    // Anchor and size are set before position. "frames" is only type-checked here; its contents
    // belong to the timeline.
    static void applyCommon(const Reader& reader, const Value& json, Node* node)
    {
        if (const Value* v = reader.find(json, "name"))
            node->setName(reader.string(*v, "name"));
        if (const Value* v = reader.find(json, "tag"))
            node->setTag(reader.integer(*v, "tag"));
        if (const Value* v = reader.find(json, "anchor"))
            node->setAnchorPoint(reader.vec2(*v, "anchor"));
        if (const Value* v = reader.find(json, "size")) {
            // A widget first stops adapting to its content, so that the explicit "size" holds.
            if (auto* widget = dynamic_cast<ui::Widget*>(node))
                widget->ignoreContentAdaptWithSize(false);
            node->setContentSize(reader.size(*v, "size"));
        }
        if (const Value* v = reader.find(json, "position"))
            node->setPosition(reader.vec2(*v, "position"));
        if (const Value* v = reader.find(json, "scale")) {
            const Vec2 scale = reader.scale(*v, "scale");
            node->setScaleX(scale.x);
            node->setScaleY(scale.y);
        }
        if (const Value* v = reader.find(json, "rotation"))
            node->setRotation(reader.number(*v, "rotation"));
        if (const Value* v = reader.find(json, "visible"))
            node->setVisible(reader.boolean(*v, "visible"));
        // The number is narrowed to a byte by reader.byte, which reports values it does not
        // accept.
        if (const Value* v = reader.find(json, "opacity"))
            node->setOpacity(reader.byte(reader.number(*v, "opacity"), "opacity"));
        if (const Value* v = reader.find(json, "color"))
            node->setColor(reader.color3(*v, "color"));
        if (const Value* v = reader.find(json, "frames"); v != nullptr && !v->IsArray()) {
            reader.fail("\"frames\" must be an array of key frames");
        }
    }

    // Widget keys on a non-widget node were already logged, or accepted by type name, and are
    // silently unused here.
    static void applyWidget(const Reader& reader, const Value& json, Node* node)
    {
        auto* widget = dynamic_cast<ui::Widget*>(node);
        if (widget == nullptr)
            return;
        if (const Value* v = reader.find(json, "swallowTouches"))
            widget->setSwallowTouches(reader.boolean(*v, "swallowTouches"));
        if (const Value* v = reader.find(json, "touchEnabled"))
            widget->setTouchEnabled(reader.boolean(*v, "touchEnabled"));
        if (const Value* v = reader.find(json, "enabled"))
            widget->setEnabled(reader.boolean(*v, "enabled"));
        if (const Value* v = reader.find(json, "bright"))
            widget->setBright(reader.boolean(*v, "bright"));
        if (const Value* v = reader.find(json, "highlighted"))
            widget->setHighlighted(reader.boolean(*v, "highlighted"));
    }

    // The casts are independent, so one node may pass several of them. ListView is tested before
    // ScrollView with else, so a list view gets only applyList: no "innerSize" and no "both"
    // direction.
    static void applyType(const Reader& reader, const Value& json, Node* node)
    {
        if (auto* layout = dynamic_cast<ui::Layout*>(node))
            applyLayout(reader, json, layout);
        if (auto* list = dynamic_cast<ui::ListView*>(node)) {
            applyList(reader, json, list);
        } else if (auto* scroll = dynamic_cast<ui::ScrollView*>(node)) {
            applyScroll(reader, json, scroll);
        }
        if (auto* button = dynamic_cast<ui::Button*>(node))
            applyButton(reader, json, button);
        if (auto* box = dynamic_cast<ui::CheckBox*>(node))
            applyCheckBox(reader, json, box);
        if (auto* text = dynamic_cast<ui::Text*>(node))
            applyText(reader, json, text);
        // Only ImageView loads "image" here. A Sprite's "image" was already used when it was
        // created.
        if (auto* image = dynamic_cast<ui::ImageView*>(node)) {
            if (const Value* v = reader.find(json, "image")) {
                const ui::Picture picture = readPicture(reader, *v, "image");
                image->loadTexture(picture.name, picture.type);
            }
        }
    }

    static void applyLayout(const Reader& reader, const Value& json, ui::Layout* layout)
    {
        if (const Value* v = reader.find(json, "backgroundImage")) {
            const ui::Picture picture = readPicture(reader, *v, "backgroundImage");
            layout->setBackGroundImage(picture.name, picture.type);
        }
        if (const Value* v = reader.find(json, "backgroundColor")) {
            // Setting a background color also switches the color type to solid.
            layout->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
            layout->setBackGroundColor(reader.color3(*v, "backgroundColor"));
        }
        // Independent of "backgroundColor": it sets only the opacity of the background color.
        if (const Value* v = reader.find(json, "backgroundOpacity")) {
            layout->setBackGroundColorOpacity(
                reader.byte(reader.number(*v, "backgroundOpacity"), "backgroundOpacity"));
        }
        if (const Value* v = reader.find(json, "clipping"))
            layout->setClippingEnabled(reader.boolean(*v, "clipping"));
    }

    // reader.choice accepts only names in allowed, so the final return is reached only for
    // "vertical".
    static ui::ScrollView::Direction direction(const Reader& reader, const Value& value,
                                               const KeySet& allowed)
    {
        const std::string name = reader.choice(value, "direction", allowed);
        if (name == "horizontal")
            return ui::ScrollView::Direction::HORIZONTAL;
        if (name == "both")
            return ui::ScrollView::Direction::BOTH;
        return ui::ScrollView::Direction::VERTICAL;
    }

    static void applyScrollCommon(const Reader& reader, const Value& json, ui::ScrollView* view)
    {
        if (const Value* v = reader.find(json, "bounce"))
            view->setBounceEnabled(reader.boolean(*v, "bounce"));
        if (const Value* v = reader.find(json, "scrollBar"))
            view->setScrollBarEnabled(reader.boolean(*v, "scrollBar"));
    }

    // Scroll views allow "both" directions; applyList passes only two.
    static void applyScroll(const Reader& reader, const Value& json, ui::ScrollView* view)
    {
        applyScrollCommon(reader, json, view);
        if (const Value* v = reader.find(json, "direction")) {
            view->setDirection(direction(reader, *v, {"vertical", "horizontal", "both"}));
        }
        if (const Value* v = reader.find(json, "innerSize"))
            view->setInnerContainerSize(reader.size(*v, "innerSize"));
    }

    static void applyList(const Reader& reader, const Value& json, ui::ListView* list)
    {
        applyScrollCommon(reader, json, list);
        if (const Value* v = reader.find(json, "direction"))
            list->setDirection(direction(reader, *v, {"vertical", "horizontal"}));
        if (const Value* v = reader.find(json, "itemsMargin"))
            list->setItemsMargin(reader.number(*v, "itemsMargin"));
    }

    // "fontSize" and "titleFontSize" both set the title size. When both are given, "titleFontSize"
    // wins because it is applied later.
    static void applyButton(const Reader& reader, const Value& json, ui::Button* button)
    {
        if (const Value* v = reader.find(json, "normal")) {
            const ui::Picture picture = readPicture(reader, *v, "normal");
            button->loadTextureNormal(picture.name, picture.type);
        }
        if (const Value* v = reader.find(json, "pressed")) {
            const ui::Picture picture = readPicture(reader, *v, "pressed");
            button->loadTexturePressed(picture.name, picture.type);
        }
        if (const Value* v = reader.find(json, "disabled")) {
            const ui::Picture picture = readPicture(reader, *v, "disabled");
            button->loadTextureDisabled(picture.name, picture.type);
        }
        if (const Value* v = reader.find(json, "title"))
            button->setTitleText(reader.string(*v, "title"));
        if (const Value* v = reader.find(json, "titleColor"))
            button->setTitleColor(reader.color3(*v, "titleColor"));
        if (const Value* v = reader.find(json, "fontSize"))
            button->setTitleFontSize(reader.number(*v, "fontSize"));
        if (const Value* v = reader.find(json, "titleFontSize")) {
            button->setTitleFontSize(reader.number(*v, "titleFontSize"));
        }
        if (const Value* v = reader.find(json, "titleFont"))
            button->setTitleFontName(reader.string(*v, "titleFont"));
        // The zoom is stored as an offset from 1. For example, 1.1 enables the pressed action with
        // zoom scale 0.1 (about 0.1), and 1 disables it with scale 0.
        if (const Value* v = reader.find(json, "pressedZoom")) {
            const float zoom = reader.number(*v, "pressedZoom");
            button->setPressedActionEnabled(zoom != 1);
            button->setZoomScale(zoom - 1);
        }
    }

    static void applyCheckBox(const Reader& reader, const Value& json, ui::CheckBox* box)
    {
        // In the argument order of loadTextures below. An absent key leaves an empty Picture in
        // its slot.
        const char* const keys[] = {"background", "backgroundSelected", "cross", "backgroundDisabled",
                                    "crossDisabled"};
        std::vector<ui::Picture> pictures;
        bool any = false;
        for (const char* key : keys) {
            const Value* v = reader.find(json, key);
            pictures.push_back(v == nullptr ? ui::Picture() : readPicture(reader, *v, key));
            any = any || v != nullptr;
        }
        // When none of the five keys is present, the check box's textures are left alone.
        if (any) {
            // The shared type is taken from the "background" slot. Every non-empty picture must
            // have that same type.
            const ui::TextureResType type = pictures[0].type;
            for (const ui::Picture& picture : pictures) {
                if (!picture.empty() && picture.type != type)
                    reader.fail("a check box's pictures must all be files or all frames");
            }
            box->loadTextures(pictures[0].name, pictures[1].name, pictures[2].name, pictures[3].name,
                              pictures[4].name, type);
        }
        if (const Value* v = reader.find(json, "selected"))
            box->setSelected(reader.boolean(*v, "selected"));
    }

    // The string is set last, after font, size, color, area and alignment.
    static void applyText(const Reader& reader, const Value& json, ui::Text* text)
    {
        if (const Value* v = reader.find(json, "font"))
            text->setFontName(reader.string(*v, "font"));
        if (const Value* v = reader.find(json, "fontSize"))
            text->setFontSize(reader.number(*v, "fontSize"));
        if (const Value* v = reader.find(json, "textColor"))
            text->setTextColor(reader.color(*v, "textColor", true));
        if (const Value* v = reader.find(json, "areaSize"))
            text->setTextAreaSize(reader.size(*v, "areaSize"));
        // choice limits the names to the three listed, so the final branch means "right". The same
        // holds for "bottom" below.
        if (const Value* v = reader.find(json, "hAlign")) {
            const std::string name = reader.choice(*v, "hAlign", {"left", "center", "right"});
            text->setTextHorizontalAlignment(name == "left"         ? TextHAlignment::LEFT
                                                 : name == "center" ? TextHAlignment::CENTER
                                                                    : TextHAlignment::RIGHT);
        }
        if (const Value* v = reader.find(json, "vAlign")) {
            const std::string name = reader.choice(*v, "vAlign", {"top", "center", "bottom"});
            text->setTextVerticalAlignment(name == "top"          ? TextVAlignment::TOP
                                               : name == "center" ? TextVAlignment::CENTER
                                                                  : TextVAlignment::BOTTOM);
        }
        if (const Value* v = reader.find(json, "text"))
            text->setString(reader.string(*v, "text"));
    }

    std::string filename_;
};

// Timeline

struct TimelineBuilder {
    // One builder per file. nextIndex and lastFrame carry over between readRoot and the recursive
    // readNode calls.
    explicit TimelineBuilder(std::string file)
        : filename(std::move(file))
    {
    }

    // "frameRate" must be positive; !(rate > 0) also rejects NaN. Each named range becomes
    // animation info, and its end counts toward the duration.
    void readRoot(const Value& root, timeline::ActionTimeline* timeline)
    {
        const Reader reader(filename);
        if (const Value* v = reader.find(root, "frameRate")) {
            const float rate = reader.number(*v, "frameRate");
            if (!(rate > 0))
                reader.fail("\"frameRate\" must be positive");
            timeline->setFrameRate(rate);
        }
        if (const Value* v = reader.find(root, "timelines")) {
            if (!v->IsObject())
                reader.fail("\"timelines\" must map names to [start, end]");
            for (const auto& member : v->GetObject()) {
                // Exactly two numbers per entry.
                const std::vector<float> range = reader.numbers(member.value, "timelines", 2, 2);
                const int start = int(range[0]);
                const int end = int(range[1]);
                // Both values must be whole, with 0 <= start <= end. For example, [0, 30.5] fails
                // because int truncates 30.5 to 30, and float(30) != 30.5.
                if (start < 0 || end < start || float(start) != range[0] || float(end) != range[1]) {
                    reader.fail(std::string("timeline \"") + member.name.GetString() +
                                "\" must be [start, end] frames");
                }
                timeline->addAnimationInfo(timeline::AnimationInfo{member.name.GetString(), start, end});
                lastFrame = std::max(lastFrame, end);
            }
        }
    }

    // The index is taken before recursing, so nodes are numbered in pre-order: root 0, its first
    // child 1, that child's first child 2. The children are visited in childrenInTreeOrder, the
    // same order NodeBuilder adds them, which makes the numbers match the built tree.
    void readNode(const Value& json, const std::string& path, timeline::ActionTimeline* timeline)
    {
        const Reader reader(filename + ": node " + path);
        const int nodeIndex = nextIndex++;
        if (const Value* frames = reader.find(json, "frames"))
            readFrames(reader, *frames, nodeIndex, timeline);
        for (const Value* child : childrenInTreeOrder(reader, json)) {
            const auto name = child->FindMember("name");
            readNode(
                *child,
                path + "/" +
                    (name != child->MemberEnd() && name->value.IsString() ? name->value.GetString() : "?"),
                timeline);
        }
    }

    // Each key-frame object may set several properties at one frame. Its values go into one track
    // per property, and frames are appended in file order.
    void readFrames(const Reader& reader, const Value& frames, int nodeIndex,
                    timeline::ActionTimeline* timeline)
    {
        if (!frames.IsArray())
            reader.fail("\"frames\" must be an array of key frames");
        // One track per property for this node. The map hands them to the timeline in Property
        // order.
        std::map<timeline::Property, timeline::Track> tracks;
        for (const Value& key : frames.GetArray()) {
            if (!key.IsObject())
                reader.fail("a key frame must be an object");
            for (const auto& member : key.GetObject()) {
                if (kFrameKeys.count(member.name.GetString()) == 0) {
                    log("stage: %s: unknown key frame key \"%s\" ignored", filename.c_str(),
                        member.name.GetString());
                }
            }
            const Value* at = reader.find(key, "frame");
            if (at == nullptr)
                reader.fail("a key frame needs \"frame\"");
            const int frame = reader.integer(*at, "frame");
            if (frame < 0)
                reader.fail("\"frame\" must not be negative");
            // A key frame counts toward the duration even if it sets no property.
            lastFrame = std::max(lastFrame, frame);
            const Value* tween = reader.find(key, "tween");
            // Tweening is on unless "tween" is given as false.
            const bool tweens = tween == nullptr || reader.boolean(*tween, "tween");
            // The first use of a property creates its track. Each key frame records its frame, its
            // values and the tween flag.
            const auto add = [&](timeline::Property property, std::vector<float> values) {
                timeline::Track& track = tracks[property];
                track.nodeIndex = nodeIndex;
                track.property = property;
                track.frames.push_back(timeline::KeyFrame{frame, std::move(values), tweens});
            };
            if (const Value* v = reader.find(key, "position")) {
                const Vec2 p = reader.vec2(*v, "position");
                add(timeline::Property::POSITION, {p.x, p.y});
            }
            if (const Value* v = reader.find(key, "scale")) {
                const Vec2 s = reader.scale(*v, "scale");
                add(timeline::Property::SCALE, {s.x, s.y});
            }
            if (const Value* v = reader.find(key, "rotation"))
                add(timeline::Property::ROTATION, {reader.number(*v, "rotation")});
            if (const Value* v = reader.find(key, "opacity")) {
                // Opacity is kept as a float in 0..255 after the byte check.
                add(timeline::Property::OPACITY,
                    {float(reader.byte(reader.number(*v, "opacity"), "opacity"))});
            }
            if (const Value* v = reader.find(key, "color")) {
                const Color3B c = reader.color3(*v, "color");
                // Color is kept as three floats, each in 0..255.
                add(timeline::Property::COLOR, {float(c.r), float(c.g), float(c.b)});
            }
            if (const Value* v = reader.find(key, "visible"))
                add(timeline::Property::VISIBLE, {reader.boolean(*v, "visible") ? 1.0f : 0.0f});
        }
        // Tracks are handed over only after every key frame has been read, so a property that no
        // key frame sets gets no track.
        for (auto& entry : tracks)
            timeline->addTrack(std::move(entry.second));
    }

    std::string filename;
    // The pre-order index of the next node visited.
    int nextIndex = 0;
    // The highest frame seen in named ranges or key frames; 0 if none.
    int lastFrame = 0;
};

}  // namespace

Node* CSLoader::createNode(const std::string& filename)
{
    // A missing or unreadable file gives null here, before any building starts.
    const std::unique_ptr<rapidjson::Document> document = internal::readJsonObjectFile(filename, "layout");
    if (!document)
        return nullptr;
    try {
        NodeBuilder builder(filename);
        // Each node was made autoreleased: once the builder lets go, the pool holds the root.
        return builder.build(*document, true, "root").get();
    } catch (const FileFormatError& error) {
        // The error text already carries the file and node path from the Reader.
        log("stage: layout %s", error.what());
        return nullptr;
    }
}

timeline::ActionTimeline* CSLoader::createTimeline(const std::string& filename)
{
    // Reads and parses the file on its own; nothing is shared with createNode.
    const std::unique_ptr<rapidjson::Document> document = internal::readJsonObjectFile(filename, "layout");
    if (!document)
        return nullptr;
    try {
        RefPtr<timeline::ActionTimeline> timeline = timeline::ActionTimeline::create();
        TimelineBuilder builder(filename);
        builder.readRoot(*document, timeline.get());
        builder.readNode(*document, "root", timeline.get());
        // The duration is the highest frame seen. For example, key frames at 0 and 24 plus a range
        // [0, 30] give 30.
        timeline->setDuration(builder.lastFrame);
        return timeline.get();
    } catch (const FileFormatError& error) {
        log("stage: layout %s", error.what());
        return nullptr;
    }
}

}  // namespace stage
