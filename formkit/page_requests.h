// Requests and answer handling that the sign-in and child pages share: answers by tag, the
// account's child list, a child's picture, the message box of a failed answer, and the notices
// of the loading layer.
#pragma once

#include <string>

#include "platform/stage/http_request.h"
#include "shell/kvp_dialog_board.h"

inline const std::string kChildrenListTag = "ChildrenList";

// The callback that hands an answer to page->onHttpResponse (the pages read all their answers
// in one place, by tag).
template <typename Page> stage::HttpResponseCallback answerTo(Page* page)
{
    return [page](stage::HttpClient* client, stage::HttpResponse* response) {
        page->onHttpResponse(client, response);
    };
}

// The account's child list ("id", "tokenId", "platformType" of the sign-in state), tag
// "ChildrenList"; answered to callback unless target has gone.
void requestChildList(stage::Ref* target, const stage::HttpResponseCallback& callback);
// The picture of the key ("ico", "tokenId", "platformType") under tag.
void requestChildPicture(const std::string& pictureKey, stage::Ref* target,
                         const stage::HttpResponseCallback& callback, const std::string& tag);
// The message box of a failed child-page answer: code 4 (the sign-in ended) as itself, every
// other code as "Validation error" with the code.
KVPDialogBoard* failedAnswerDialog(int code);
// Posts a notice with no object ("createLoadingLayer", "removeLoadingLayer", ...).
void postNotice(const std::string& name);
