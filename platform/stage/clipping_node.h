// ClippingNode: its children show only where the stencil node draws (or only where it does
// not, inverted). With an alpha threshold below 1 only stencil pixels whose alpha exceeds it
// count; at 1 (the default) the stencil's whole shapes count, transparent pixels included.
#pragma once

#include "platform/stage/node.h"

namespace stage {

class ClippingNode : public Node {
public:
    ClippingNode();
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    bool init() override;
    bool init(Node* stencil);

    // Stencil: drawn in this node's space, never shown itself. Null: children are not clipped.
    Node* getStencil() const { return stencil_.get(); }
    void setStencil(Node* stencil);
    float getAlphaThreshold() const { return alphaThreshold_; }
    void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
    bool isInverted() const { return inverted_; }
    void setInverted(bool inverted) { inverted_ = inverted; }

    void onEnter() override;
    void onExit() override;
    std::string getDescription() const override;
    void visit(Renderer& renderer, const AffineTransform& parentTransform) override;

private:
    RefPtr<Node> stencil_;
    float alphaThreshold_ = 1;
    bool inverted_ = false;
};

}  // namespace stage
