/*
 * Builds the game scene and, once the base scene initializes, hands it a new loading layer.
 */
#include "shell/gv_scene.h"

#include "shell/kvp_loading_layer.h"

GVScene* GVScene::create()
{
    return stage::createObject<GVScene>();
}

bool GVScene::init()
{
    if (!Scene::init())
        return false;
    KVPLoadingLayer::handOver(this);
    return true;
}
