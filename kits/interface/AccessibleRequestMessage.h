// A screen reader's request (AccessibleRequest) as a message, for the host to post to the
// window it is for and for the window to read back in its own thread.
#pragma once

#include "kits/app/Message.h"
#include "kits/interface/Accessible.h"

// Kit-private: the message's what.
enum : uint32 { _ACCESSIBILITY_REQUEST_ = FourCC("_AXR") };

BMessage make_accessible_request_message(const AccessibleRequest& request);
// False when the message is no request or lacks a field, or its kind is unknown.
bool read_accessible_request_message(const BMessage& message, AccessibleRequest* request);
