// Every installed layout, loaded by the stage layer and placed as its screen places it: each
// node that is visible at rest lies inside the layout's own size (the design size for screens,
// the item size for list items). Nodes that the screens move in from outside, and the inner
// parts of scrolling lists, are the exceptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/stage/cs_loader.h"
#include "platform/stage/ui_scroll_view.h"
#include "tests/stage/stage_fixture.h"

namespace {

namespace fs = std::filesystem;
using stage::AffineTransform;
using stage::Node;
using stage::Rect;

// "file:node name" of nodes that start outside and are moved in by their screen.
const std::set<std::string> kMovedInFromOutside = {};

// The account boards are drawn at twice their size; every page shrinks its board and centres it
// on the visible area when it loads.
const std::set<std::string> kShrunkBoards = {"openNotebook", "notebook", "box"};
constexpr float kBoardScale = 0.485f;

// List items laid out around their origin, which their list places at the item's centre.
bool isCentredItem(const std::string& file)
{
    return file.starts_with("passport/UserAccount") || file == "passport/AddAccount.csb";
}

void placeAsTheScreensDo(Node* root, const stage::Size& design)
{
    for (const std::string& name : kShrunkBoards) {
        if (Node* board = root->seekByName(name)) {
            board->setScale(kBoardScale);
            board->setPosition(
                board->getParent()->convertToNodeSpace(stage::Vec2(design.width / 2, design.height / 2)));
        }
    }
}

// Rounding of positions in the generated files.
constexpr float kTolerance = 1.0f;

class LayoutsFit : public StageTest { };

void collectOutside(const Node* node, const AffineTransform& parentToRoot, const Rect& bounds,
                    const std::string& file, std::vector<std::string>& outside)
{
    if (!node->isVisible())
        return;
    const AffineTransform toRoot = parentToRoot.concat(node->getNodeToParentTransform());
    const Rect box = toRoot.apply(Rect(0, 0, node->getContentSize().width, node->getContentSize().height));
    const bool inside = box.getMinX() >= bounds.getMinX() - kTolerance &&
        box.getMinY() >= bounds.getMinY() - kTolerance && box.getMaxX() <= bounds.getMaxX() + kTolerance &&
        box.getMaxY() <= bounds.getMaxY() + kTolerance;
    if (!inside && kMovedInFromOutside.count(file + ":" + node->getName()) == 0) {
        outside.push_back(file + ": \"" + node->getName() + "\" at " + std::to_string(int(box.getMinX())) +
                          "," + std::to_string(int(box.getMinY())) + " size " +
                          std::to_string(int(box.size.width)) + "x" + std::to_string(int(box.size.height)));
    }
    // What scrolls inside a list or scroll view may lie beyond it; the view cuts it.
    if (dynamic_cast<const stage::ui::ScrollView*>(node) != nullptr)
        return;
    for (const Node* child : node->getChildren())
        collectOutside(child, toRoot, bounds, file, outside);
}

TEST_F(LayoutsFit, EveryVisibleNodeOfEveryLayoutLiesInsideTheLayoutsSize)
{
    std::vector<std::string> outside;
    int files = 0;
    for (const char* top : {"res", "passport"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(KV_BUILD_DIR) / top)) {
            if (entry.path().extension() != ".csb")
                continue;
            ++files;
            const std::string file = entry.path().lexically_relative(KV_BUILD_DIR).generic_string();
            Node* root = stage::CSLoader::createNode(entry.path().string());
            ASSERT_NE(root, nullptr) << file;
            const stage::Size size = root->getContentSize();
            placeAsTheScreensDo(root, size);
            const Rect bounds = isCentredItem(file)
                ? Rect(-size.width / 2, -size.height / 2, size.width, size.height)
                : Rect(0, 0, size.width, size.height);
            for (const Node* child : root->getChildren()) {
                collectOutside(child, root->getNodeToParentTransform(), bounds, file, outside);
            }
        }
    }
    EXPECT_GT(files, 40);
    for (const std::string& line : outside)
        ADD_FAILURE() << line;
}

}  // namespace
