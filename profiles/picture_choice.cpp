/*
 * Lets the user pick a JPG or PNG file, loads it into an image and then a texture, and on success
 * opens KVPUploadHeadPortrait with that texture over the given form.
 */
#include "profiles/picture_choice.h"

#include "platform/os/dialogs.h"
#include "platform/stage/image.h"
#include "platform/stage/texture2d.h"
#include "profiles/kvp_upload_head_portrait.h"
#include "shell/kvp_login_manager.h"
#include "shell/passport_names.h"

bool choosePictureFor(stage::Node* form)
{
    const bool chinese = KVPLoginManager::getInstance()->getLanguage() == kLanguageChinese;
    // An empty result means the dialog was cancelled.
    const std::optional<std::string> path =
        os::openFileDialog(chinese ? "请选择一张图片" : "Please choose a picture", {"*.jpg", "*.png"});
    if (!path)
        return false;
    const auto image = stage::makeRef<stage::Image>();
    const auto texture = stage::makeRef<stage::Texture2D>();
    // If either loading step fails, a warning is shown in the current language and the form stays
    // unchanged.
    if (!image->initWithImageFile(*path) || !texture->initWithImage(image.get())) {
        os::showMessageBox(chinese
                               ? "无法打开这张图片：请选择不大于 8192 像素的 JPG 或 PNG 图片。"
                               : "This picture cannot be opened: choose a JPG or PNG picture of at most 8192 "
                                 "pixels a side.",
                           chinese ? "图片" : "Picture", os::MessageIcon::Warning);
        return false;
    }
    auto* editor = KVPUploadHeadPortrait::create(texture.get());
    if (editor == nullptr)
        return false;
    form->addChild(editor);
    return true;
}
