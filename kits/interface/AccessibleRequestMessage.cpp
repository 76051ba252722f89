/*
 * Carries an AccessibleRequest between threads as a BMessage: one function writes each member
 * under a field name, the other reads the same names back, so a new member has to be added to
 * both. Reading is all or nothing.
 */
#include "kits/interface/AccessibleRequestMessage.h"

#include <utility>

#include "kits/support/TypeConstants.h"

namespace
{

constexpr const char* kKind = "kind";
constexpr const char* kWindow = "window";
constexpr const char* kView = "view";
constexpr const char* kPart = "part";
constexpr const char* kIndex = "index";
constexpr const char* kStart = "start";
constexpr const char* kEnd = "end";
// Raw bytes: a text is handed on whole, whatever it holds.
constexpr const char* kText = "text";

} // namespace

BMessage make_accessible_request_message(const AccessibleRequest& request)
{
    BMessage message(_ACCESSIBILITY_REQUEST_);
    message.AddInt32(kKind, int32(request.kind));
    message.AddInt32(kWindow, request.window);
    message.AddInt32(kView, request.view);
    message.AddInt32(kPart, request.part);
    message.AddInt32(kIndex, request.index);
    message.AddInt32(kStart, request.start);
    message.AddInt32(kEnd, request.end);
    message.AddData(kText, B_RAW_TYPE, request.text.data(), ssize_t(request.text.size()));
    return message;
}

bool read_accessible_request_message(const BMessage& message, AccessibleRequest* request)
{
    if (message.what != _ACCESSIBILITY_REQUEST_ || request == nullptr)
        return false;
    int32 kind = 0;
    const void* text = nullptr;
    ssize_t textSize = 0;
    // Filled first and moved out only at the end, so on false the caller's request keeps what it
    // had.
    AccessibleRequest read;
    if (message.FindInt32(kKind, &kind) != B_OK ||
        message.FindInt32(kWindow, &read.window) != B_OK ||
        message.FindInt32(kView, &read.view) != B_OK ||
        message.FindInt32(kPart, &read.part) != B_OK ||
        message.FindInt32(kIndex, &read.index) != B_OK ||
        message.FindInt32(kStart, &read.start) != B_OK ||
        message.FindInt32(kEnd, &read.end) != B_OK ||
        message.FindData(kText, B_RAW_TYPE, 0, &text, &textSize) != B_OK)
        return false;
    // The bounds are the first and last kinds as declared: a kind added after ClearSelection is
    // refused here until the upper one is moved.
    if (kind < int32(AccessibleRequest::Kind::Action) ||
        kind > int32(AccessibleRequest::Kind::ClearSelection))
        return false;
    read.kind = AccessibleRequest::Kind(kind);
    // Given with its size, as the text may hold zero bytes.
    if (textSize > 0)
        read.text.assign(static_cast<const char*>(text), size_t(textSize));
    *request = std::move(read);
    return true;
}
