/*
 * Children are masked by a stencil node that is not one of them. The stencil's onEnter and onExit
 * are forwarded by hand so that it runs exactly while this node does. visit draws the stencil into
 * the mask, then draws this node and its children through it.
 */
#include "platform/stage/clipping_node.h"

#include "platform/stage/renderer.h"

namespace stage {

ClippingNode::ClippingNode() = default;

ClippingNode* ClippingNode::create()
{
    return createObject<ClippingNode>();
}

ClippingNode* ClippingNode::create(Node* stencil)
{
    return createObject<ClippingNode>(stencil);
}

bool ClippingNode::init()
{
    return Node::init();
}

bool ClippingNode::init(Node* stencil)
{
    if (!init())
        return false;
    setStencil(stencil);
    return true;
}

void ClippingNode::setStencil(Node* stencil)
{
    if (stencil_.get() == stencil)
        return;
    // Only a running node has entered its stencil, so only then is the old stencil exited and the
    // new one entered.
    if (stencil_ && isRunning())
        stencil_->onExit();
    stencil_ = stencil;
    if (stencil_ && isRunning())
        stencil_->onEnter();
}

void ClippingNode::onEnter()
{
    Node::onEnter();
    if (stencil_)
        stencil_->onEnter();
}

void ClippingNode::onExit()
{
    if (stencil_)
        stencil_->onExit();
    Node::onExit();
}

std::string ClippingNode::getDescription() const
{
    return describeAs("ClippingNode") + (inverted_ ? " inverted" : "");
}

void ClippingNode::visit(Renderer& renderer, const AffineTransform& parentTransform)
{
    if (!isVisible())
        return;
    if (!stencil_) {
        Node::visit(renderer, parentTransform);
        return;
    }
    // The order matters: the mask must be open before the stencil draws and applied before the
    // children draw, and endMask closes it after them.
    renderer.beginMask(alphaThreshold_);
    // The stencil is drawn in this node's space, as if it were a child.
    stencil_->visit(renderer, parentTransform.concat(getNodeToParentTransform()));
    renderer.applyMask(inverted_);
    Node::visit(renderer, parentTransform);
    renderer.endMask();
}

}  // namespace stage
